#!/usr/bin/env bash
# The Windows build, tested under Wine against the Linux build.
#
# Cross-builds vornakest.exe and make_demo_disk.exe with MinGW-w64 into WINDOWS-BUILD, checks
# that they need no DLL beyond the system's, then runs them under Wine next to the Linux
# programs of LINUX-BUILD, each side in a fresh folder with the same fixtures and the same
# standard input. Every case compares the exit status, the console output (the Windows side's
# must end every line with CRLF; compared after CRLF -> LF) and every file written, byte for
# byte. Also runs platform_check.exe, the Windows platform layer's own checks, and checks that
# the options needing a library the Windows build lacks are refused with one line. Prints
# each difference and exits 1 when there is any; exits 0 with a line saying why when the
# cross compiler or Wine is missing.
#
# Usage: tests/windows/run_wine_tests.sh [LINUX-BUILD [WINDOWS-BUILD]]   (default build, build-windows)
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS
linux_build=${1:-build}
windows_build=${2:-build-windows}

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
# The configure step's line saying which optional libraries the Windows build has.
windows_features=$(cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    "${launcher[@]}" --no-warn-unused-cli | grep '^-- vornakest: ')
echo "== windows build: ${windows_features#-- vornakest: }"
cmake --build "$windows_build" -j2 --target vornakest make_demo_disk platform_check
windows_exe=$PWD/$windows_build/vornakest.exe
windows_demo=$PWD/$windows_build/make_demo_disk.exe
windows_platform_check=$PWD/$windows_build/platform_check.exe
echo "== cross build done after $((SECONDS - started)) s"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Only DLLs that come with every Windows: the kernel and the C runtime.
for exe in "$windows_exe" "$windows_demo" "$windows_platform_check"; do
    dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
    foreign=$(echo "$dlls" | grep -viE '^(kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$' || true)
    if [ -z "$dlls" ]; then
        fail "$(basename "$exe"): no imports found by objdump"
    elif [ -n "$foreign" ]; then
        fail "$(basename "$exe") needs DLLs beyond the system's: $foreign"
    fi
done

# --- Wine -----------------------------------------------------------------------------------
# A prefix of its own in the build folder; no Mono or Gecko installer, no display, no debug
# channels (their lines would mix with the program's output).
export WINEPREFIX=$PWD/$windows_build/wine-prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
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
ok separators
ok replace over an existing file
ok replace to a new name
error: replace 'target' with 'source' - REASON
ok replace from a missing source
error: replace 'missing\target' with 'source' - REASON
ok replace into a missing folder
error: replace 'folder' with 'source' - REASON
ok replace over a folder
ok replace with names beyond ASCII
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
# nothing), and writes MAPS files named u2.*.bmp (new ones or changed fixtures). Then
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
    done < <(find "$dir/linux" -name 'u2.*.bmp' -print0)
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
both_args --version
run_both version 0 "vornakest 1.0.0" 0 ""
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
echo "== paths done after $((SECONDS - started)) s"

# --- What a build without libpng or libxml2 refuses ------------------------------------------
# Where the Windows configure step found no libpng (or libxml2), as with Debian's cross
# toolchain, each option that needs it must print only the one line saying so and end with
# status 1 before anything is read or written. A case is skipped while the Linux build does
# not run the same command successfully: until then the option is not there to refuse.
# refused_without NAME FEATURE LINE ARGS...: FEATURE as the configure step names it.
refused_without() {
    local name=$1 feature=$2 expected_line=$3
    shift 3
    if ! grep -qF "$feature OFF" <<<"$windows_features"; then
        echo "skip $name: the Windows build has $feature"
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
    (cd "$dir/windows" && wine "$windows_exe" "$@" </dev/null >../windows.out 2>&1) || status=$?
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
no_png="error: this build has no PNG support"
no_xml="error: this build has no XML support (needed for --export-tiled)"
refused_without png_maps "PNG support (libpng)" "$no_png" --png
refused_without tiled_export "XML support for --export-tiled (libxml2)" "$no_xml" --export-tiled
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
