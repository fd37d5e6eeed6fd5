#!/usr/bin/env bash
# Cross-builds the libraries of the Windows build's PNG and Tiled features into PREFIX:
# libpng and libxml2, static, for x86_64-w64-mingw32, from Debian's own source packages;
# zlib is Debian's libz-mingw-w64-dev. Nothing is fetched from anywhere but the machine's
# Debian archive.
#
#   cmake/windows-deps.sh PREFIX      builds (or finds complete) PREFIX
#   cmake/windows-deps.sh --key       prints the key of the sources a build would use
#
# Needs apt, dpkg-dev (dpkg-source), cmake, g++-mingw-w64-x86-64 and libz-mingw-w64-dev.
# apt-get source needs deb-src entries, so the script keeps an apt state of its own (a sources
# file with a deb-src line for each Debian suite of the machine's sources, and its own lists
# folder) and leaves the system's untouched. libpng is the newest source version in the lists
# whose files download, or else the one before it (a security update's files were once missing
# from the archive). PREFIX/.vornakest-deps names the key of the sources it was built from;
# while that matches, the script does nothing. A failed step ends the script with one line
# naming the step and its log.
set -euo pipefail

triplet=x86_64-w64-mingw32
mingw_root=/usr/$triplet
script_dir=$(cd "$(dirname "$0")" && pwd)
stamp_name=.vornakest-deps

die() {
    echo "windows-deps: error: $*" >&2
    exit 1
}

[ $# = 1 ] || die "usage: cmake/windows-deps.sh PREFIX | --key"
mode=build
if [ "$1" = --key ]; then
    mode=key
else
    prefix=$1
fi

for tool in apt-get apt-cache dpkg-source cmake $triplet-gcc; do
    command -v "$tool" >/dev/null ||
        die "'$tool' not found (apt-get install dpkg-dev cmake g++-mingw-w64-x86-64 libz-mingw-w64-dev)"
done
[ -f "$mingw_root/lib/libz.a" ] && [ -f "$mingw_root/include/zlib.h" ] ||
    die "no MinGW zlib in $mingw_root (apt-get install libz-mingw-w64-dev)"

work=$(mktemp -d "${TMPDIR:-/tmp}/vornakest-windows-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT

# run STEP COMMAND...: runs the command with its output in a log; on failure keeps the log
# outside the work folder, which is removed, and ends the script with one line.
run() {
    local step=$1
    shift
    if ! "$@" >"$work/step.log" 2>&1; then
        local log="${TMPDIR:-/tmp}/vornakest-windows-deps.log"
        cp "$work/step.log" "$log"
        die "$step failed (log: $log)"
    fi
}

# --- The private apt state ------------------------------------------------------------------
# A deb-src line for each deb entry of the machine's sources, one-line (sources.list) and
# deb822 (*.sources) alike.
sources_lines() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && enabled != "no" && uris != "")
                    for (u = 1; u <= split(uris, uri_list, " "); ++u)
                        for (s = 1; s <= split(suites, suite_list, " "); ++s)
                            printf "deb-src %s%s %s %s\n", signed == "" ? "" : "[signed-by=" signed "] ",
                                uri_list[u], suite_list[s], components
                types = uris = suites = components = signed = enabled = ""
            }
            /^[[:space:]]*#/ { next }
            /^[[:space:]]*$/ { flush(); next }
            {
                field = tolower($1); $1 = ""; sub(/^ +/, ""); sub(/ +$/, "")
                if (field == "types:") types = $0
                else if (field == "uris:") uris = $0
                else if (field == "suites:") suites = $0
                else if (field == "components:") components = $0
                else if (field == "signed-by:") signed = $0
                else if (field == "enabled:") enabled = tolower($0)
            }
            END { flush() }' "$file"
    done
}
sources_lines | sort -u >"$work/sources.list"
grep -q '^deb-src ' "$work/sources.list" || die "no deb entries in /etc/apt/sources.list(.d)"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
             -o "APT::Sandbox::User=$(id -un)")
run "apt-get update of the source lists" apt-get -q "${apt_options[@]}" update

# source_versions PACKAGE: the versions of the source package in the lists, newest first (in
# Debian's ordering, which only dpkg knows: '~' sorts before everything).
source_versions() {
    local versions=() version i
    while IFS= read -r version; do
        for ((i = ${#versions[@]}; i > 0; --i)); do
            dpkg --compare-versions "$version" lt "${versions[i - 1]}" && break
            versions[i]=${versions[i - 1]}
        done
        versions[i]=$version
    done < <(apt-cache "${apt_options[@]}" showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u)
    [ ${#versions[@]} = 0 ] || printf '%s\n' "${versions[@]}"
}
mapfile -t png_versions < <(source_versions libpng1.6)
mapfile -t xml_versions < <(source_versions libxml2)
[ -n "${png_versions[0]:-}" ] || die "no libpng1.6 source package in the lists of $work/sources.list"
[ -n "${xml_versions[0]:-}" ] || die "no libxml2 source package in the lists"
zlib_version=$(dpkg-query -W -f '${Version}' libz-mingw-w64-dev 2>/dev/null || echo unknown)
compiler_version=$($triplet-gcc -dumpfullversion)
# The key: the newest source versions in the lists, and a digest of what else shapes the
# result (the MinGW zlib, the compiler, this script).
digest=$( { echo "$zlib_version $compiler_version"; cat "$0"; } | sha256sum | cut -c1-12)
key="libpng1.6_${png_versions[0]}-libxml2_${xml_versions[0]}-$digest"
if [ "$mode" = key ]; then
    echo "$key"
    exit 0
fi
if [ -f "$prefix/$stamp_name" ] && [ "$(head -n 1 "$prefix/$stamp_name")" = "$key" ]; then
    echo "windows-deps: '$prefix' is complete ($key)"
    exit 0
fi

# --- Sources ------------------------------------------------------------------------------------
mkdir -p "$work/sources"
cd "$work/sources"
# fetch PACKAGE VERSION: downloads the source package's files and unpacks them (Debian's
# patches applied) into PACKAGE/.
fetch() {
    rm -f ./*.dsc
    apt-get -q "${apt_options[@]}" source --download-only "$1=$2" >"$work/step.log" 2>&1 || return 1
    run "unpacking $1 $2" dpkg-source -x ./*.dsc "$1"
}
png_version=
for candidate in "${png_versions[@]:0:2}"; do
    if fetch libpng1.6 "$candidate"; then
        png_version=$candidate
        break
    fi
    echo "windows-deps: the files of libpng1.6 $candidate do not download; trying the version before"
done
[ -n "$png_version" ] || die "downloading libpng1.6 ${png_versions[*]:0:2} failed"
fetch libxml2 "${xml_versions[0]}" || die "downloading libxml2 ${xml_versions[0]} failed"

# --- Builds ---------------------------------------------------------------------------------------
# Only a prefix of this script's (or a new or empty folder) is emptied.
if [ -e "$prefix" ] && [ ! -f "$prefix/$stamp_name" ] && [ -n "$(ls -A "$prefix" 2>/dev/null)" ]; then
    die "'$prefix' is not empty and not a prefix of this script's; give a new folder"
fi
rm -rf "$prefix" 2>/dev/null && mkdir -p "$prefix" 2>/dev/null || die "cannot make the folder '$prefix'"
prefix=$(cd "$prefix" && pwd)
# Marks the folder as this script's while it is not complete.
echo incomplete >"$prefix/$stamp_name"
cross=(-DCMAKE_TOOLCHAIN_FILE="$script_dir/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release
       -DCMAKE_INSTALL_PREFIX="$prefix" -DVORNAKEST_WINDOWS_DEPS="$prefix" -DBUILD_SHARED_LIBS=OFF)
jobs=$(nproc 2>/dev/null || echo 2)

run "configuring zlib-linked libpng" cmake -S libpng1.6 -B build-png "${cross[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="$mingw_root/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw_root/include"
run "building libpng" cmake --build build-png -j"$jobs"
run "installing libpng" cmake --install build-png

# Static on Windows: LIBXML_STATIC for libxml2's own files too (its CMake gives it only to the
# users of the library), or it builds the thread code of a DLL. Its threads are the Win32
# ones, as in Windows builds of libxml2: the toolchain's pthread.h (winpthreads) is not used.
run "configuring libxml2" cmake -S libxml2 -B build-xml "${cross[@]}" \
    -DCMAKE_C_FLAGS=-DLIBXML_STATIC -DHAVE_PTHREAD_H= \
    -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_ZLIB=OFF \
    -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_PYTHON=OFF \
    -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF
run "building libxml2" cmake --build build-xml -j"$jobs"
run "installing libxml2" cmake --install build-xml

# The licence notices of what the Windows programs link in, for the release archive.
mkdir -p "$prefix/share/licenses"
cp libpng1.6/debian/copyright "$prefix/share/licenses/libpng.txt"
cp libxml2/debian/copyright "$prefix/share/licenses/libxml2.txt"
{
    echo "libpng1.6 $png_version"
    echo "libxml2 ${xml_versions[0]}"
    echo "libz-mingw-w64-dev $zlib_version"
    echo "$triplet-gcc $compiler_version"
} >"$prefix/share/licenses/sources.txt"
printf '%s\n' "$key" >"$prefix/$stamp_name"
cat "$prefix/share/licenses/sources.txt" >>"$prefix/$stamp_name"
echo "windows-deps: built '$prefix' ($key)"
