#!/usr/bin/env bash
# The Windows build, tested under Wine against the Linux build.
#
# Cross-builds vornakest.exe and make_demo_disk.exe with MinGW-w64 into WINDOWS-BUILD, with
# libpng and libxml2 from DEPS-PREFIX (made by cmake/windows-deps.sh) when it is given, checks
# that they need no DLL beyond the system's, then runs them under Wine next to the Linux
# programs of LINUX-BUILD, each side in a fresh folder with the same fixtures and the same
# standard input. Every case compares the exit status, the console output (the Windows side's
# must end every line with CRLF; compared after CRLF -> LF) and every file written, byte for
# byte: BMP and PNG maps and sheets, the Tiled files, user pictures, mistakes, and paths
# (backslashes, drive letters, a Japanese folder name). Also runs platform_check.exe, the
# Windows platform layer's own checks, and builds vornakest.exe without the libraries (in
# WINDOWS-BUILD-nolibs, or WINDOWS-BUILD itself when no DEPS-PREFIX is given) to check that
# the options needing them are refused with one line. Prints each difference and exits 1
# when there is any; exits 0 with a line saying why when the cross compiler or Wine is missing.
#
# Usage: tests/windows/run_wine_tests.sh [LINUX-BUILD [WINDOWS-BUILD [DEPS-PREFIX]]]
#        (default build, build-windows, no prefix)
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS
linux_build=${1:-build}
windows_build=${2:-build-windows}
deps_prefix=${3:-}

skip() {
    echo "windows tests skipped: $*"
    exit 0
}
command -v x86_64-w64-mingw32-g++ >/dev/null || skip "no x86_64-w64-mingw32-g++ (apt-get install g++-mingw-w64-x86-64)"
command -v wine >/dev/null || skip "no wine (apt-get install wine)"
command -v wineserver >/dev/null || skip "no wineserver (apt-get install wine)"
for program in vornakest make_demo_disk; do
    if [ ! -x "$linux_build/$program" ]; then
        echo "error: '$linux_build/$program' not found; build the Linux programs first"
        exit 1
    fi
done
linux_exe=$PWD/$linux_build/vornakest
linux_demo=$PWD/$linux_build/make_demo_disk

# --- Cross build -------------------------------------------------------------------------
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# configure BUILD PREFIX: configures a Windows build with the libraries of PREFIX (none when
# empty) and prints the configure step's line saying which optional libraries it has. A build
# folder configured with another prefix starts afresh: its cache holds the libraries found.
configure() {
    local build=$1 prefix=$2
    if [ -f "$build/CMakeCache.txt" ] &&
        ! grep -qxF "VORNAKEST_WINDOWS_DEPS:PATH=$prefix" "$build/CMakeCache.txt"; then
        rm -f "$build/CMakeCache.txt"
    fi
    cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake "${launcher[@]}" \
        --no-warn-unused-cli -DVORNAKEST_WINDOWS_DEPS="$prefix" | grep '^-- vornakest: '
}
if [ -n "$deps_prefix" ]; then
    [ -f "$deps_prefix/.vornakest-deps" ] ||
        { echo "error: '$deps_prefix' is not a prefix made by cmake/windows-deps.sh"; exit 1; }
    windows_features=$(configure "$windows_build" "$(cd "$deps_prefix" && pwd)")
    grep -q 'PNG support (libpng) ON, XML support for --export-tiled (libxml2) ON' <<<"$windows_features" ||
        { echo "error: the Windows build did not find the libraries of '$deps_prefix': $windows_features"; exit 1; }
    # The same sources built without the libraries, for the refusals.
    nolibs_build=$windows_build-nolibs
    nolibs_features=$(configure "$nolibs_build" "")
    cmake --build "$nolibs_build" -j2 --target vornakest
else
    windows_features=$(configure "$windows_build" "")
    nolibs_build=$windows_build
    nolibs_features=$windows_features
fi
echo "== windows build: ${windows_features#-- vornakest: }"
[ "$nolibs_build" = "$windows_build" ] ||
    echo "== windows build without the libraries: ${nolibs_features#-- vornakest: }"
cmake --build "$windows_build" -j2 --target vornakest make_demo_disk platform_check
windows_exe=$PWD/$windows_build/vornakest.exe
windows_demo=$PWD/$windows_build/make_demo_disk.exe
windows_platform_check=$PWD/$windows_build/platform_check.exe
nolibs_exe=$PWD/$nolibs_build/vornakest.exe
echo "== cross build done after $((SECONDS - started)) s"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Only DLLs that come with every Windows: the kernel and the C runtime.
for exe in "$windows_exe" "$windows_demo" "$windows_platform_check" "$nolibs_exe"; do
    dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
    foreign=$(echo "$dlls" | grep -viE '^(kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$' || true)
    if [ -z "$dlls" ]; then
        fail "$(basename "$exe"): no imports found by objdump"
    elif [ -n "$foreign" ]; then
        fail "$(basename "$exe") needs DLLs beyond the system's: $foreign"
    fi
done

# --- The release archive ----------------------------------------------------------------------
# Made by cpack in a build with the libraries: both programs as built, the README, the manual as
# text and the licence notices of everything linked in, in one folder.
if [ "$nolibs_build" != "$windows_build" ]; then
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows_build/CMakeCache.txt")
    archive=$windows_build/vornakest-$version-windows-x86_64.zip
    rm -f "$archive"
    if ! (cd "$windows_build" && cpack -G ZIP >cpack.log 2>&1); then
        cat "$windows_build/cpack.log"
        fail "cpack -G ZIP failed"
    elif ! diff -u --label expected --label "$(basename "$archive")" - \
        <(/usr/bin/python3 -c 'import sys, zipfile; print("\n".join(sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))))' \
            "$archive" | sed "s|^vornakest-$version-windows-x86_64/||") <<'EOF'; then
README.md
licenses/gcc-runtime.txt
licenses/libpng.txt
licenses/libxml2.txt
licenses/mingw-w64-runtime.txt
licenses/zlib.txt
make_demo_disk.exe
vornakest-manual.txt
vornakest.exe
EOF
        fail "the release archive's files differ"
    else
        # The archive's programs are the ones tested here, and the manual is the page laid out.
        unpacked=$windows_build/archive-check
        rm -rf "$unpacked"
        /usr/bin/python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$archive" "$unpacked"
        top=$unpacked/vornakest-$version-windows-x86_64
        cmp "$top/vornakest.exe" "$windows_exe" || fail "the archive's vornakest.exe is not the one built"
        cmp "$top/make_demo_disk.exe" "$windows_demo" || fail "the archive's make_demo_disk.exe is not the one built"
        grep -q "^       --version" "$top/vornakest-manual.txt" || fail "the archive's manual has no --version entry"
        grep -q "libpng" "$top/licenses/libpng.txt" && grep -qi "zlib" "$top/licenses/zlib.txt" ||
            fail "the archive's licence notices are not those of libpng and zlib"
        rm -rf "$unpacked"
        echo "ok release archive $(basename "$archive")"
    fi
fi

# --- Wine -----------------------------------------------------------------------------------
# A prefix of its own in the build folder; no Mono or Gecko installer, no display, no debug
# channels (their lines would mix with the program's output).
export WINEPREFIX=$PWD/$windows_build/wine-prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine turns the arguments into UTF-16, and file names back, in the locale's character set.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    prefix_started=$SECONDS
    wine wineboot --init >/dev/null 2>&1 || true
    # The registry files are written when the server ends.
    wineserver -w
    [ -f "$WINEPREFIX/system.reg" ] || { echo "error: wine could not create '$WINEPREFIX'"; exit 1; }
    echo "== new wine prefix '$WINEPREFIX' made in $((SECONDS - prefix_started)) s"
fi
# One server (with Wine's services) for all the short runs below instead of one per run;
# ended on the way out. -k reaches only the server of this prefix. (-p fails when that
# server is already running, which is as good.)
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT

work=$PWD/$windows_build/wine-tests
rm -rf "$work"
mkdir -p "$work"

# check_crlf NAME FILE: every line break in the Windows console output FILE is CRLF (the
# last line, an open question, may have none).
check_crlf() {
    if ! perl -0777 -ne 'exit(/(?<!\r)\n/ ? 1 : 0)' "$2"; then
        cat -A "$2"
        fail "$1: Windows console lines end with LF alone"
    fi
}

# --- The platform layer ----------------------------------------------------------------------
# platform_check prints "ok" or "FAIL" for each check and the line of each move that must
# fail; the reasons in those lines are the system's own words and are not compared.
mkdir "$work/platform"
platform_status=0
(cd "$work/platform" && wine "$windows_platform_check" >../platform.out) || platform_status=$?
[ "$platform_status" = 0 ] || fail "platform_check ended with $platform_status"
check_crlf platform_check "$work/platform.out"
if ! diff -u --label expected - --label platform_check \
    <(sed -e 's/\r$//' -e "s/^\(error: replace '[^']*' with '[^']*'\) - .\+$/\1 - REASON/" \
        "$work/platform.out") <<'EOF'; then
ok fixtures made
ok status of 'file'
ok status of '.\file'
ok status of 'folder'
ok status of 'folder\'
ok status of 'folder/'
ok status of '.\folder\\'
ok status of 'C:\'
ok status of 'missing'
ok status of 'missing\'
ok status of 'folder\missing'
ok same file by other spellings
ok hard link is the same file
ok different or missing files differ
ok separators
ok replace over an existing file
ok replace to a new name
error: replace 'target' with 'source' - REASON
ok replace from a missing source
error: replace 'missing\target' with 'source' - REASON
ok replace into a missing folder
error: replace 'folder' with 'source' - REASON
ok replace over a folder
ok ANSI code page without Japanese
ok replace with names beyond ASCII
ok status of a Japanese folder name
ok a name that is not UTF-8 is not opened
ok replaceable 'file'
ok replaceable 'missing'
ok replaceable 'folder'
ok replaceable 'missing\'
ok replaceable ''
ok temporary file made
ok temporary file committed
ok temporary file discarded
ok read-only file refused
EOF
    fail "platform_check: the output differs"
fi
rm -rf "$work/platform" "$work/platform.out"
echo "== platform layer done after $((SECONDS - started)) s"

# --- Fixtures: the demo disk from each side's make_demo_disk --------------------------------
fixtures_linux=$work/fixtures/linux
fixtures_windows=$work/fixtures/windows
mkdir -p "$fixtures_linux" "$fixtures_windows"
(cd "$fixtures_linux" && "$linux_demo" U2_Razodu.fdi >../linux.out)
(cd "$fixtures_windows" && wine "$windows_demo" U2_Razodu.fdi >../windows.out)
if ! cmp "$fixtures_linux/U2_Razodu.fdi" "$fixtures_windows/U2_Razodu.fdi"; then
    fail "make_demo_disk: the disk images differ"
fi
check_crlf make_demo_disk "$work/fixtures/windows.out"
if ! diff -u "$work/fixtures/linux.out" <(sed 's/\r$//' "$work/fixtures/windows.out"); then
    fail "make_demo_disk: the console output differs"
fi
for side in linux windows; do
    fixtures=$work/fixtures/$side
    head -c 700000 "$fixtures/U2_Razodu.fdi" >"$fixtures/truncated.fdi"
    # "BM" and then no 40-byte header.
    printf 'BM%070d' 0 >"$fixtures/bad.bmp"
    mkdir "$fixtures/adir" "$fixtures/disk dir" "$fixtures/out dir" "$fixtures/question"
    cp "$fixtures/U2_Razodu.fdi" "$fixtures/disk dir/"
    # Two maps (the first and the last) that exist before a run.
    echo old >"$fixtures/question/u2.Legends.bmp"
    echo old >"$fixtures/question/u2.X.Ozy's_Palace.bmp"
done

# --- Running both sides ----------------------------------------------------------------------
# run_both NAME STATUS LINE MAPS INPUT: runs the Linux program with linux_args and the Windows
# one with windows_args, each in $work/NAME/SIDE (a fresh copy of that side's fixtures), with
# INPUT (printf %b escapes) as standard input. First checks that the Linux run is what the
# case means to test: it ends with STATUS, prints a line holding LINE (an empty LINE: prints
# nothing), and writes MAPS pictures named u2.*.bmp or u2.*.png (new ones or changed fixtures). Then
# compares the two runs: the status, standard output and error (the Windows side's line
# breaks must be CRLF; compared after CRLF -> LF and after windows_output_sed, which maps
# the Windows paths of the arguments to the Linux ones), and every file of the two folders. after_windows_run, when set, names a function
# called with the Windows run's folder before the comparison.
after_windows_run=
run_both() {
    local name=$1 expected_status=$2 expected_line=$3 expected_maps=$4 input=$5
    local dir=$work/$name failed=$failures
    mkdir -p "$dir"
    cp -r "$fixtures_linux" "$dir/linux"
    cp -r "$fixtures_windows" "$dir/windows"
    local linux_status=0 windows_status=0
    (cd "$dir/linux" && printf '%b' "$input" | "$linux_exe" "${linux_args[@]}" >../linux.out 2>../linux.err) ||
        linux_status=$?
    (cd "$dir/windows" &&
        printf '%b' "$input" | wine "$windows_exe" "${windows_args[@]}" >../windows.out 2>../windows.err) ||
        windows_status=$?
    [ -z "$after_windows_run" ] || "$after_windows_run" "$dir/windows"

    [ "$linux_status" = "$expected_status" ] ||
        fail "$name: the Linux run ended with $linux_status, not $expected_status"
    if [ -z "$expected_line" ]; then
        [ ! -s "$dir/linux.out" ] || fail "$name: the Linux run printed something"
    elif ! grep -qF -- "$expected_line" "$dir/linux.out"; then
        fail "$name: the Linux run did not print \"$expected_line\""
    fi
    local maps=0 file
    while IFS= read -r -d '' file; do
        cmp -s "$file" "$fixtures_linux/${file#"$dir/linux/"}" || maps=$((maps + 1))
    done < <(find "$dir/linux" \( -name 'u2.*.bmp' -o -name 'u2.*.png' \) -print0)
    [ "$maps" = "$expected_maps" ] || fail "$name: the Linux run wrote $maps maps, not $expected_maps"

    [ "$windows_status" = "$linux_status" ] ||
        fail "$name: exit status $windows_status on Windows, $linux_status on Linux"
    check_crlf "$name" "$dir/windows.out"
    local stream
    for stream in out err; do
        if ! diff -u --label "linux.$stream" --label "windows.$stream" "$dir/linux.$stream" \
            <(sed -e 's/\r$//' ${windows_output_sed:+-e "$windows_output_sed"} "$dir/windows.$stream"); then
            fail "$name: the standard ${stream/out/output} differs"
        fi
    done
    diff -r "$dir/linux" "$dir/windows" || fail "$name: the files differ"
    # A passed case gives its space back; a failed one stays for a look.
    if [ "$failures" = "$failed" ]; then
        echo "ok $name"
        rm -rf "$dir"
    fi
}

# both_args ARGS...: both sides get the same arguments.
both_args() {
    linux_args=("$@")
    windows_args=("$@")
    windows_output_sed=
    after_windows_run=
}

# --- The demo job: the 31 maps (and the two sheets) written into the run's folder ------------
both_args
run_both demo 0 "" 31 ""
both_args -t -n
run_both demo_time_doors_no_npcs 0 "" 31 ""
both_args -M
run_both demo_no_mask 0 "" 31 ""
both_args -N
run_both demo_no_shores 0 "" 31 ""
both_args --export-sheets --verbose
run_both demo_export_sheets 0 "wrote 'u2.masks.bmp'" 33 ""
# The sheets each side exported, given back with -s and -m, and with -s alone.
for side in linux windows; do
    (cd "$work/fixtures/$side" && mkdir sheets &&
        if [ "$side" = linux ]; then
            "$linux_exe" --export-sheets --output-dir sheets >/dev/null
        else
            wine "$windows_exe" --export-sheets --output-dir sheets >/dev/null
        fi &&
        find sheets -name 'u2.*.bmp' ! -name 'u2.shapes.bmp' ! -name 'u2.masks.bmp' -delete)
done
cmp "$fixtures_linux/sheets/u2.shapes.bmp" "$fixtures_windows/sheets/u2.shapes.bmp" || fail "the exported shape sheets differ"
cmp "$fixtures_linux/sheets/u2.masks.bmp" "$fixtures_windows/sheets/u2.masks.bmp" || fail "the exported mask sheets differ"
both_args -s sheets/u2.shapes.bmp -m sheets/u2.masks.bmp
run_both demo_own_sheets 0 "" 31 ""
both_args -s sheets/u2.shapes.bmp -N -t
run_both demo_own_shapes_no_mask 0 "" 31 ""
echo "== demo job done after $((SECONDS - started)) s"

# --- The command line: usage text and mistakes ----------------------------------------------
both_args --help
run_both usage 1 "usage: vornakest [options]" 0 ""
# The second line names the libraries: the same versions on both sides when the Windows build
# has them (compared here), "not in this build" when it has not (checked with the refusals).
if [ "$nolibs_build" != "$windows_build" ]; then
    both_args --version
    run_both version 0 "PNG: libpng " 0 ""
fi
# "/?" is the usage text on Windows, as "-?" is (on Linux it is a stray argument).
slash_status=0 dash_status=0
wine "$windows_exe" '/?' >"$work/slash.out" </dev/null || slash_status=$?
wine "$windows_exe" '-?' >"$work/dash.out" </dev/null || dash_status=$?
if [ "$slash_status" != 1 ] || [ "$dash_status" != 1 ] || ! grep -q '^usage: vornakest' "$work/dash.out" ||
    ! cmp -s "$work/slash.out" "$work/dash.out"; then
    diff "$work/dash.out" "$work/slash.out" || true
    fail "'/?' is not the usage text as '-?' is (status $slash_status, $dash_status)"
else
    echo "ok slash_question"
fi
rm -f "$work/slash.out" "$work/dash.out"
both_args --list
run_both list 0 "U2TILE.BI2         6656  2026-12-13 12:34:56 -----a     245" 0 ""
both_args --frobnicate
run_both unknown_option 1 "error: unknown option '--frobnicate'" 0 ""
both_args stray
run_both stray_argument 1 "error: illegal parameter 'stray'" 0 ""
both_args -t -d
run_both missing_disk_name 1 "error: no disk image filename" 0 ""
both_args -s
run_both missing_shape_name 1 "error: no shape bitmap filename" 0 ""
both_args --header-size 12x
run_both bad_header_size 1 "error: illegal header size '12x'" 0 ""
both_args -d missing.fdi
run_both missing_disk 1 "open error 'missing.fdi'" 0 ""
both_args -d adir
run_both directory_as_disk 1 "open error 'adir'" 0 ""
both_args -d truncated.fdi
run_both truncated_disk 1 "unsupported image 'truncated.fdi'" 0 ""
both_args -s bad.bmp
run_both bad_picture 1 "error: read shape bitmap 'bad.bmp'" 0 ""
both_args -s sheets/u2.shapes.bmp -m bad.bmp
run_both bad_mask_picture 1 "error: read mask bitmap 'bad.bmp'" 0 ""
both_args -m sheets/u2.masks.bmp
run_both mask_without_shapes 1 "error: shape bitmap is not specified" 0 ""
both_args --output-dir truncated.fdi
run_both file_as_output_dir 1 "error: output directory 'truncated.fdi' is not a folder" 0 ""
# A missing output folder is made with its parents, but only once the inputs were read.
both_args --output-dir new/deep --map Legends --verbose
run_both new_output_dir 0 "wrote 'new/deep/u2.Legends.bmp'" 1 ""
both_args --output-dir new/deep -d missing.fdi
run_both new_output_dir_bad_disk 1 "open error 'missing.fdi'" 0 ""
echo "== command line done after $((SECONDS - started)) s"

# --- The overwrite question, answered through standard input --------------------------------
# question/ holds the first and the last map before the run.
both_args --output-dir question
run_both question_no 1 "error: write bitmap file 'question/u2.Legends.bmp'" 0 "n\n"
run_both question_end_of_input 1 "error: write bitmap file 'question/u2.Legends.bmp'" 0 ""
run_both question_yes_then_no 1 "error: write bitmap file 'question/u2.X.Ozy's_Palace.bmp'" 30 "y\nn\n"
# Other characters are passed over until a Y or N; here both answers are yes.
run_both question_other_keys_then_yes 0 "'question/u2.X.Ozy's_Palace.bmp' already exists" 31 "?x Y\r\nzzy"
echo "== overwrite question done after $((SECONDS - started)) s"

# --- Paths: backslashes, spaces, drive letters -----------------------------------------------
# The Windows side is given the same places written the Windows way; its messages repeat
# the paths as given, so they are compared after the reverse mapping.
linux_args=(-d "disk dir/U2_Razodu.fdi" --output-dir "out dir" --verbose)
windows_args=(-d "disk dir\\U2_Razodu.fdi" --output-dir "out dir" --verbose)
windows_output_sed='s|\\|/|g'
run_both path_backslash_spaces 0 "wrote 'out dir/u2.X.Ozy's_Palace.bmp'" 31 ""
# A trailing backslash on the output folder is its separator: no second one is added.
linux_args=(--output-dir "out dir/" --verbose)
windows_args=(--output-dir "out dir\\" --verbose)
run_both path_trailing_backslash 0 "wrote 'out dir/u2.X.Ozy's_Palace.bmp'" 31 ""
linux_args=(-s "sheets/u2.shapes.bmp" -m "sheets/u2.masks.bmp" --output-dir "out dir")
windows_args=(-s "sheets\\u2.shapes.bmp" -m ".\\sheets\\u2.masks.bmp" --output-dir ".\\out dir")
windows_output_sed=
run_both path_backslash_pictures 0 "" 31 ""
# Z: is the Unix root in every Wine prefix: absolute paths into this run's folder.
dir=$work/path_drive_z
linux_args=(-d "$dir/linux/disk dir/U2_Razodu.fdi" --output-dir "$dir/linux/out dir" --verbose)
windows_args=(-d "Z:${dir//\//\\}\\windows\\disk dir\\U2_Razodu.fdi" --output-dir "z:${dir//\//\\}\\windows\\out dir" --verbose)
windows_output_sed="s|\\\\|/|g; s|^\\(wrote '\\)[Zz]:|\\1|; s|/windows/|/linux/|"
run_both path_drive_z 0 "wrote '$dir/linux/out dir/u2.X.Ozy's_Palace.bmp'" 31 ""
# C: is the prefix's drive_c folder: the Windows side reads and writes there, and its maps
# are moved into its run folder for the comparison.
drive_c_dir="$WINEPREFIX/drive_c/vornakest tests"
rm -rf "$drive_c_dir"
mkdir -p "$drive_c_dir/maps"
cp "$fixtures_windows/U2_Razodu.fdi" "$drive_c_dir/"
collect_drive_c_maps() { mv "$drive_c_dir/maps/"* "$1/out dir/"; }
linux_args=(-d "U2_Razodu.fdi" --output-dir "out dir")
windows_args=(-d 'C:\vornakest tests\U2_Razodu.fdi' --output-dir 'c:\vornakest tests\maps')
windows_output_sed=
after_windows_run=collect_drive_c_maps
run_both path_drive_c 0 "" 31 ""
# A Japanese folder name, outside the ANSI code page of a Western Windows: the Windows side
# gets its arguments in UTF-16 and prints them in UTF-8, as the Linux side prints its bytes.
for side in linux windows; do
    mkdir "$work/fixtures/$side/ディスク" "$work/fixtures/$side/地図"
    cp "$work/fixtures/$side/U2_Razodu.fdi" "$work/fixtures/$side/ディスク/"
done
after_windows_run=
linux_args=(-d "ディスク/U2_Razodu.fdi" --output-dir "地図" --verbose)
windows_args=(-d "ディスク\\U2_Razodu.fdi" --output-dir "地図" --verbose)
windows_output_sed='s|\\|/|g'
run_both path_japanese 0 "wrote '地図/u2.X.Ozy's_Palace.bmp'" 31 ""
linux_args=(-d "ディスク/無い.fdi")
windows_args=(-d "ディスク\\無い.fdi")
run_both path_japanese_missing_disk 1 "open error 'ディスク/無い.fdi'" 0 ""
echo "== paths done after $((SECONDS - started)) s"

# --- --save-disk: the new disk image, byte for byte ----------------------------------------
if [ "$("$linux_exe" --save-disk </dev/null || true)" = "error: no disk image filename to save" ]; then
    both_args --save-disk saved.fdi --verbose
    run_both save_disk 0 "wrote 'saved.fdi'" 0 ""
    both_args --save-disk saved.fdi --png
    run_both save_disk_with_png 1 "error: --save-disk writes the disk image alone; --png cannot go with it" 0 ""
    # The overwrite question, and the input image itself under another spelling.
    both_args --save-disk question/u2.Legends.bmp
    run_both save_disk_question_no 1 "'question/u2.Legends.bmp' already exists" 0 "n\n"
    linux_args=(-d "disk dir/U2_Razodu.fdi" --save-disk "./disk dir/../disk dir/U2_Razodu.fdi")
    windows_args=(-d "disk dir\U2_Razodu.fdi" --save-disk ".\disk dir\..\disk dir\U2_Razodu.fdi")
    windows_output_sed='s|\\|/|g'
    run_both save_disk_over_input 1 "is the disk image itself; the input is never changed" 0 ""
    linux_args=(-d "ディスク/U2_Razodu.fdi" --save-disk "地図/保存.fdi" --verbose)
    windows_args=(-d "ディスク\U2_Razodu.fdi" --save-disk "地図\保存.fdi" --verbose)
    run_both save_disk_japanese 0 "wrote '地図/保存.fdi'" 0 ""
else
    echo "skip --save-disk: the Linux build has no such option"
fi
echo "== --save-disk done after $((SECONDS - started)) s"

# --- Disk containers: make_demo_disk's images and the conversions ----------------------------
# demo_disk_both NAME ARGS...: runs each side's make_demo_disk with ARGS in $work/NAME/SIDE and
# compares the status, the console output and the image written; a passed case's images join
# each side's fixtures.
demo_disk_both() {
    local name=$1 dir=$work/$1 failed=$failures linux_status=0 windows_status=0
    shift
    mkdir -p "$dir/linux" "$dir/windows"
    (cd "$dir/linux" && "$linux_demo" "$@" </dev/null >../linux.out 2>&1) || linux_status=$?
    (cd "$dir/windows" && wine "$windows_demo" "$@" </dev/null >../windows.out 2>&1) || windows_status=$?
    [ "$linux_status" = 0 ] || fail "$name: the Linux make_demo_disk ended with $linux_status"
    [ "$windows_status" = "$linux_status" ] ||
        fail "$name: exit status $windows_status on Windows, $linux_status on Linux"
    check_crlf "$name" "$dir/windows.out"
    diff -u --label linux.out --label windows.out "$dir/linux.out" <(sed 's/\r$//' "$dir/windows.out") ||
        fail "$name: the console output differs"
    diff -r "$dir/linux" "$dir/windows" || fail "$name: the images differ"
    if [ "$failures" = "$failed" ]; then
        mv "$dir/linux/"* "$fixtures_linux/"
        mv "$dir/windows/"* "$fixtures_windows/"
        echo "ok $name"
        rm -rf "$dir"
    fi
}
demo_disk_both demo_disk_2dd9 --geometry 2dd9 demo-2dd9.fdi
demo_disk_both demo_disk_d88 --container d88 demo.d88
demo_disk_both demo_disk_nfd_shuffled --container nfd --shuffle demo.nfd
both_args -d demo.d88 --list
run_both list_d88 0 "container D88, 2HD: 77 cylinders, 2 heads, 8 sectors of 1024 bytes; FAT12 layout from the boot sector" 0 ""
both_args -d demo-2dd9.fdi --list
run_both list_2dd9 0 "container FDI, 2DD" 0 ""
both_args --save-disk saved.d88 --container d88 --verbose
run_both container_d88 0 "wrote 'saved.d88'" 0 ""
both_args --save-disk saved.nfd --container nfd --verbose
run_both container_nfd 0 "wrote 'saved.nfd'" 0 ""
both_args -d demo.nfd --save-disk saved.d88 --container d88 --verbose
run_both container_nfd_shuffled_to_d88 0 "wrote 'saved.d88'" 0 ""
both_args -d demo.d88 --save-disk saved.d88 --verbose
run_both save_disk_d88 0 "wrote 'saved.d88'" 0 ""
both_args -d demo-2dd9.fdi --save-disk saved.nfd --container nfd --verbose
run_both container_2dd9_nfd 0 "wrote 'saved.nfd'" 0 ""
both_args --save-disk saved.fdi --container nfd
run_both container_other_extension 0 "warning: 'saved.fdi' is named as a FDI image but is written as NFD r0" 0 ""
both_args -d demo-2dd9.fdi --save-disk saved.dim --container dim
run_both container_dim_2dd 1 "a DIM image holds only 2HD disks" 0 ""
both_args --save-disk saved.img --container img
run_both container_unknown 1 "error: unknown container 'img'" 0 ""
linux_args=(-d "ディスク/U2_Razodu.fdi" --save-disk "地図/保存.d88" --container d88 --verbose)
windows_args=(-d "ディスク\\U2_Razodu.fdi" --save-disk "地図\\保存.d88" --container d88 --verbose)
windows_output_sed='s|\\|/|g'
run_both container_d88_japanese 0 "wrote '地図/保存.d88'" 0 ""
echo "== disk containers done after $((SECONDS - started)) s"

# --- PNG and the Tiled export: the same bytes from the same library versions ----------------
# run_each_side COMMAND...: runs the command in each side's fixtures folder, as the Linux
# program there and as the Windows one under Wine.
run_each_side() {
    (cd "$fixtures_linux" && "$linux_exe" "$@" </dev/null >/dev/null) &&
        (cd "$fixtures_windows" && wine "$windows_exe" "$@" </dev/null >/dev/null)
}
if [ "$nolibs_build" = "$windows_build" ]; then
    echo "skip the PNG and Tiled comparisons: no DEPS-PREFIX, the Windows build has neither library"
elif ! "$linux_exe" --version | grep -q '^PNG: libpng.*; Tiled: libxml2'; then
    echo "skip the PNG and Tiled comparisons: the Linux build has no libpng or no libxml2"
else
    both_args --png
    run_both demo_png 0 "" 31 ""
    both_args --png -t -N -n
    run_both demo_png_time_doors_no_shores_no_npcs 0 "" 31 ""
    both_args --png --export-sheets --verbose
    run_both demo_png_export_sheets 0 "wrote 'u2.masks.png'" 33 ""
    both_args --png --scale 3 --map Legends
    run_both demo_png_scale 0 "" 1 ""
    both_args --export-tiled --verbose
    run_both demo_export_tiled 0 "wrote 'u2.Legends.tmx'" 33 ""
    both_args --export-tiled --png --no-maps -M -t
    run_both demo_export_tiled_no_mask 0 "" 1 ""

    # The sheets each side exports as PNG, given back with -s and -m.
    run_each_side --png --export-sheets --no-maps --output-dir sheets || fail "exporting the PNG sheets failed"
    for sheet in shapes masks; do
        cmp "$fixtures_linux/sheets/u2.$sheet.png" "$fixtures_windows/sheets/u2.$sheet.png" ||
            fail "the exported PNG $sheet sheets differ"
    done
    both_args -s sheets/u2.shapes.png -m sheets/u2.masks.png --png
    run_both own_png_sheets 0 "" 31 ""
    both_args -s sheets/u2.shapes.png -m sheets/u2.masks.png --export-tiled --no-maps
    run_both own_png_sheets_tiled 0 "" 2 ""
    both_args -s sheets/u2.shapes.png --scale 2 --map Legends
    run_both own_png_shapes_bmp_maps 0 "" 1 ""
    # The PNG sheets encoded back into the tile files of a new disk image.
    both_args -s sheets/u2.shapes.png -m sheets/u2.masks.png --save-disk saved.fdi --verbose
    run_both save_disk_png_sheets 0 "wrote 'saved.fdi'" 0 ""

    # The Tiled import: each side's own export of Legends, edited alike, read back into a new
    # disk image. One ground cell changed with sed; the same map with its layers stored as
    # zlib-compressed base64 (Python's zlib); a map file that is not UTF-8 and a shore over
    # other ground, refused.
    for side in linux windows; do
        fixtures=$work/fixtures/$side
        if [ "$side" = linux ]; then
            (cd "$fixtures" && "$linux_exe" --export-tiled --map Legends --no-maps --output-dir tiled </dev/null >/dev/null)
        else
            (cd "$fixtures" && wine "$windows_exe" --export-tiled --map Legends --no-maps --output-dir tiled </dev/null >/dev/null)
        fi || fail "exporting Legends for the import failed on $side"
        cp -r "$fixtures/tiled" "$fixtures/edited"
        sed -i '0,/^14,1,8,8,1,/s//14,1,8,8,4,/' "$fixtures/edited/u2.Legends.tmx"
        cp -r "$fixtures/edited" "$fixtures/compressed"
        /usr/bin/python3 - "$fixtures/compressed/u2.Legends.tmx" <<'PY'
import base64, re, struct, sys, zlib
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
def compressed(match):
    gids = [int(g) for g in match.group(1).replace("\n", "").rstrip(",").split(",")]
    data = zlib.compress(b"".join(struct.pack("<I", g) for g in gids))
    return '<data encoding="base64" compression="zlib">\n   ' + base64.b64encode(data).decode() + "\n  </data>"
text, layers = re.subn(r'<data encoding="csv">\n(.*?)\n\s*</data>', compressed, text, flags=re.S)
assert layers == 2, layers
open(path, "w", encoding="utf-8").write(text)
PY
        cp -r "$fixtures/tiled" "$fixtures/not-utf8"
        sed -i 's/value="Legends"/value="Leg\xe9nds"/' "$fixtures/not-utf8/u2.Legends.tmx"
        cp -r "$fixtures/tiled" "$fixtures/shore"
        sed -i '0,/^14,1,1,1,/s//14,1,15,1,/' "$fixtures/shore/u2.Legends.tmx"
        cp -r "$fixtures/edited" "$fixtures/編集"
    done
    cmp "$fixtures_linux/tiled/u2.Legends.tmx" "$fixtures_windows/tiled/u2.Legends.tmx" ||
        fail "the exported Legends maps for the import differ"
    both_args --import-tiled edited --save-disk edited.fdi --verbose
    run_both import_tiled 0 "u2.Legends.tmx: 1 cell" 0 ""
    both_args --import-tiled compressed --save-disk edited.fdi --verbose
    run_both import_tiled_zlib 0 "u2.Legends.tmx: 1 cell" 0 ""
    both_args -d demo.d88 --import-tiled edited --save-disk edited.nfd --container nfd --verbose
    run_both import_tiled_d88_to_nfd 0 "u2.Legends.tmx: 1 cell" 0 ""
    both_args --import-tiled not-utf8 --save-disk edited.fdi
    run_both import_tiled_not_utf8 1 "error: u2.Legends.tmx: not in UTF-8" 0 ""
    both_args --import-tiled shore --save-disk edited.fdi
    run_both import_tiled_shore 1 "a shore over ground other than plain ground" 0 ""
    both_args --import-tiled missing --save-disk edited.fdi
    run_both import_tiled_missing_folder 1 "error: import Tiled maps from 'missing'" 0 ""
    linux_args=(-d "ディスク/U2_Razodu.fdi" --import-tiled "編集" --save-disk "地図/保存.fdi" --verbose)
    windows_args=(-d "ディスク\\U2_Razodu.fdi" --import-tiled "編集\\" --save-disk "地図\\保存.fdi" --verbose)
    windows_output_sed='s|\\|/|g'
    run_both import_tiled_japanese 0 "wrote '地図/保存.fdi'" 0 ""

    # Every file of the Tiled export follows the overwrite question.
    for side in linux windows; do
        mkdir "$work/fixtures/$side/question-tiled"
        echo old >"$work/fixtures/$side/question-tiled/u2.tiles.tsx"
    done
    both_args --export-tiled --no-maps --output-dir question-tiled
    run_both tiled_question_no 1 "error: write Tiled file 'question-tiled/u2.tiles.tsx'" 1 "n\n"
    run_both tiled_question_yes 0 "'question-tiled/u2.tiles.tsx' already exists" 2 "y\n"

    # A Japanese folder name for everything: disk, pictures and output.
    for side in linux windows; do
        mkdir "$work/fixtures/$side/タイル"
        cp "$work/fixtures/$side/sheets/u2.shapes.png" "$work/fixtures/$side/sheets/u2.masks.png" \
            "$work/fixtures/$side/タイル/"
    done
    linux_args=(-d "ディスク/U2_Razodu.fdi" -s "タイル/u2.shapes.png" -m "タイル/u2.masks.png"
                --output-dir "地図" --png --export-tiled --verbose)
    windows_args=(-d "ディスク\\U2_Razodu.fdi" -s "タイル\\u2.shapes.png" -m "タイル\\u2.masks.png"
                  --output-dir "地図" --png --export-tiled --verbose)
    windows_output_sed='s|\\|/|g'
    run_both path_japanese_png_tiled 0 "wrote '地図/u2.Legends.tmx'" 33 ""

    # The user's own pictures, saved by Debian's Pillow: RGB shapes with a grey mask; and a
    # table of broken and unfitting PNG files, whose lines (libpng's reasons included) must
    # be the same.
    if /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
        for side in linux windows; do
            (cd "$work/fixtures/$side" && mkdir user bad && /usr/bin/python3 - <<'PY'
from PIL import Image
shapes = Image.open("sheets/u2.shapes.png")
shapes.convert("RGB").save("user/u2.shapes.png")
Image.open("sheets/u2.masks.png").convert("L").save("user/u2.masks.png")
Image.new("P", (100, 80)).save("bad/small.png")
Image.new("I;16", (512, 320)).save("bad/sixteen.png")
data = open("sheets/u2.shapes.png", "rb").read()
open("bad/truncated.png", "wb").write(data[: len(data) // 2])
open("bad/signature.png", "wb").write(data[:8] + b"not a chunk at all")
idat = data.index(b"IDAT") + 8
open("bad/data.png", "wb").write(data[:idat] + bytes([data[idat] ^ 0xFF]) + data[idat + 1 :])
PY
            )
        done
        both_args -s user/u2.shapes.png -m user/u2.masks.png --png --export-tiled
        run_both user_rgb_png_sheets 0 "" 33 ""
        both_args -s user/u2.shapes.png -m user/u2.masks.png
        run_both user_rgb_png_sheets_bmp_maps 0 "" 31 ""
        both_args -s user/u2.shapes.png -m user/u2.masks.png --save-disk saved.fdi --verbose
        run_both user_rgb_png_sheets_save_disk 0 "wrote 'saved.fdi'" 0 ""
        both_args -s bad/small.png
        run_both bad_png_size 1 "error: illegal shape bitmap size" 0 ""
        both_args -s sheets/u2.shapes.png -m bad/small.png
        run_both bad_png_mask_size 1 "error: illegal mask bitmap size" 0 ""
        both_args -s bad/sixteen.png --png
        run_both png_sixteen_bits 0 "" 31 ""
        both_args -s bad/truncated.png
        run_both bad_png_truncated 1 "error: read_png() - file ends early" 0 ""
        both_args -s bad/signature.png
        run_both bad_png_chunk 1 "invalid chunk type" 0 ""
        both_args -s bad/data.png
        run_both bad_png_data 1 "error: read_png() - IDAT: " 0 ""
        both_args -s sheets/u2.shapes.png -m bad/data.png --export-tiled
        run_both bad_png_mask_data_tiled 1 "error: read mask bitmap 'bad/data.png'" 0 ""
    else
        echo "skip the user's PNG pictures: no Pillow for python3 (apt-get install python3-pil)"
    fi
fi
echo "== PNG and Tiled done after $((SECONDS - started)) s"

# --- What a build without libpng or libxml2 refuses ------------------------------------------
# In the build configured without the libraries' prefix (Debian's cross toolchain alone has
# neither), each option that needs one must print only the one line saying so and end with
# status 1 before anything is read or written. A case is skipped while the Linux build does
# not run the same command successfully: until then the option is not there to refuse.
# refused_without NAME FEATURE LINE ARGS...: FEATURE as the configure step names it.
refused_without() {
    local name=$1 feature=$2 expected_line=$3
    shift 3
    if ! grep -qF "$feature OFF" <<<"$nolibs_features"; then
        echo "skip $name: the Windows build without the libraries has $feature"
        return
    fi
    local dir=$work/$name failed=$failures status=0
    mkdir -p "$dir"
    cp -r "$fixtures_linux" "$dir/linux"
    cp -r "$fixtures_windows" "$dir/windows"
    if ! (cd "$dir/linux" && "$linux_exe" "$@" </dev/null >../linux.out 2>&1); then
        echo "skip $name: the Linux build refuses it too: $(head -n 1 "$dir/linux.out")"
        rm -rf "$dir"
        return
    fi
    (cd "$dir/windows" && wine "$nolibs_exe" "$@" </dev/null >../windows.out 2>&1) || status=$?
    [ "$status" = 1 ] || fail "$name: exit status $status on Windows, not 1"
    if [ "$(cat "$dir/windows.out")" != "$expected_line"$'\r' ]; then
        cat -A "$dir/windows.out"
        fail "$name: the Windows run did not print just \"$expected_line\""
    fi
    diff -r "$fixtures_windows" "$dir/windows" || fail "$name: the Windows run changed its folder"
    if [ "$failures" = "$failed" ]; then
        echo "ok $name"
        rm -rf "$dir"
    fi
}
# --version says what is missing.
nolibs_version=$(wine "$nolibs_exe" --version </dev/null | sed -n '2s/\r$//p')
if [ "$nolibs_version" = "PNG: not in this build; Tiled: not in this build" ]; then
    echo "ok version_without_libraries"
else
    fail "version_without_libraries: the second line of --version is \"$nolibs_version\""
fi
no_png="error: this build has no PNG support"
no_xml="error: this build has no XML support (needed for --export-tiled)"
refused_without png_maps "PNG support (libpng)" "$no_png" --png
refused_without tiled_export "XML support for --export-tiled (libxml2)" "$no_xml" --export-tiled
# The edited Legends map of the import comparisons (skipped when they did not run).
refused_without tiled_import "XML support for --export-tiled (libxml2)" \
    "error: this build has no XML support (needed for --import-tiled)" \
    --import-tiled edited --save-disk edited.fdi
# The exported sheets saved as PNG by Debian's Pillow.
if /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
    for side in linux windows; do
        for sheet in shapes masks; do
            /usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])' \
                "$work/fixtures/$side/sheets/u2.$sheet.bmp" "$work/fixtures/$side/sheets/u2.$sheet.png"
        done
    done
    refused_without png_shapes "PNG support (libpng)" "$no_png" -s sheets/u2.shapes.png
    refused_without png_mask "PNG support (libpng)" "$no_png" -s sheets/u2.shapes.bmp -m sheets/u2.masks.png
else
    echo "skip png_shapes, png_mask: no Pillow for python3 (apt-get install python3-pil)"
fi
echo "== refusals without a library done after $((SECONDS - started)) s"

echo "== windows tests done after $((SECONDS - started)) s"
if [ "$failures" -gt 0 ]; then
    echo "windows tests: $failures failed checks"
    exit 1
fi
rm -rf "$work" "$drive_c_dir"
echo "windows tests passed"
