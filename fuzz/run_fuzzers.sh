#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ (AddressSanitizer and UndefinedBehaviorSanitizer
# on), makes the seeds, replays the seeds, the committed regression inputs and the shared
# BMP and PNG corpora (when present), then fuzzes each target for a bounded time.
# Usage: fuzz/run_fuzzers.sh BUILD-FOLDER SECONDS-PER-TARGET [TARGET...]
# Any crash, sanitizer report, leak, time-out or failed property makes it end with status 1;
# the input that caused it is left in BUILD-FOLDER/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build folder}
seconds=${2:?seconds per target}
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(disk_image bitmap_read render_pipeline png_read tiled_export)

CC=clang CXX=clang++ cmake -S . -B "$build" -DVORNAKEST_FUZZ=ON -DVORNAKEST_SANITIZE=ON \
    -DVORNAKEST_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target fuzz_make_seeds \
    $(printf 'fuzz_%s ' "${targets[@]}") >/dev/null
"$build/fuzz/fuzz_make_seeds" "$build/seeds" >/dev/null
mkdir -p "$build/artifacts"

# The shared corpus, as VORNAKEST_TESTDATA_DIR names it for CMake.
testdata=${VORNAKEST_TESTDATA_DIR:-../shared/testdata}
shared_bmp=$testdata/bmp
shared_png=$testdata/png

# Replays, then fuzzes one target; its lines go to BUILD/artifacts/TARGET.log.
fuzz_one() {
    local target=$1
    local fuzzer="$build/fuzz/fuzz_$target"
    local corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    local inputs=("$build/seeds/$target")
    [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
    [ "$target" = bitmap_read ] && [ -d "$shared_bmp" ] && inputs+=("$shared_bmp")
    [ "$target" = png_read ] && [ -d "$shared_png" ] && inputs+=("$shared_png")
    local replayed=("${inputs[@]}")
    local fuzz_options=()
    case $target in
        disk_image)
            # Whole images are replayed but not mutated: their size would slow every input.
            replayed+=("$build/seeds/disk_image_whole")
            fuzz_options+=(-max_len=4096) ;;
        png_read)
            # Long enough for a small file that claims gigabytes (the regression input of
            # 124,598 bytes); most pictures stay far shorter and decode fast.
            fuzz_options+=(-max_len=131072) ;;
    esac
    # No input may allocate more than the largest sheet the run takes (160 MiB of pixels and
    # as much alpha), nor hold more than a few times that: a PNG whose header made the reader
    # take gigabytes is reported as out of memory.
    local options=(-timeout=25 -malloc_limit_mb=512 -rss_limit_mb=1536 -print_final_stats=1
                   "-artifact_prefix=$build/artifacts/$target-")
    local log="$build/artifacts/$target.log"
    "$fuzzer" "${options[@]}" -runs=0 "${replayed[@]}" >"$log" 2>&1 &&
        "$fuzzer" "${options[@]}" "${fuzz_options[@]}" "-max_total_time=$seconds" \
            "$corpus" "${inputs[@]}" >>"$log" 2>&1
}

# Two targets at a time, one per core.
echo "== fuzzing ${targets[*]}: replay, then ${seconds}s each, two at a time"
declare -A pids
status=0
for ((i = 0; i < ${#targets[@]}; i += 2)); do
    for target in "${targets[@]:i:2}"; do
        fuzz_one "$target" &
        pids[$target]=$!
    done
    for target in "${targets[@]:i:2}"; do
        log="$build/artifacts/$target.log"
        if wait "${pids[$target]}"; then
            echo "fuzz_$target passed:"
            grep -E '^stat::(number_of_executed_units|average_exec_per_sec)|^Done' "$log" | sed 's/^/  /'
        else
            echo "fuzz_$target FAILED; last lines of $log:"
            tail -n 60 "$log"
            ls -l "$build/artifacts" | grep -- "$target-" || true
            status=1
        fi
    done
done
exit $status
