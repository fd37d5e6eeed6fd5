#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ (AddressSanitizer and UndefinedBehaviorSanitizer
# on), makes the seeds, replays the seeds, the committed regression inputs and the shared
# BMP corpus (when present), then fuzzes each target for a bounded time.
# Usage: fuzz/run_fuzzers.sh BUILD-FOLDER SECONDS-PER-TARGET [TARGET...]
# Any crash, sanitizer report, leak, time-out or failed property ends it with status 1;
# the input that caused it is left in BUILD-FOLDER/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build folder}
seconds=${2:?seconds per target}
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(disk_image bitmap_read render_pipeline)

CC=clang CXX=clang++ cmake -S . -B "$build" -DVORNAKEST_FUZZ=ON -DVORNAKEST_SANITIZE=ON \
    -DVORNAKEST_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target fuzz_make_seeds \
    $(printf 'fuzz_%s ' "${targets[@]}") >/dev/null
"$build/fuzz/fuzz_make_seeds" "$build/seeds" >/dev/null
mkdir -p "$build/artifacts"

shared_bmp=../shared/testdata/bmp
status=0
for target in "${targets[@]}"; do
    fuzzer="$build/fuzz/fuzz_$target"
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    inputs=("$build/seeds/$target")
    [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
    [ "$target" = bitmap_read ] && [ -d "$shared_bmp" ] && inputs+=("$shared_bmp")
    replayed=("${inputs[@]}")
    fuzz_options=()
    if [ "$target" = disk_image ]; then
        # Whole images are replayed but not mutated: their size would slow every input.
        replayed+=("$build/seeds/disk_image_whole")
        fuzz_options+=(-max_len=65536)
    fi
    options=(-timeout=25 -rss_limit_mb=2048 -print_final_stats=1
             "-artifact_prefix=$build/artifacts/$target-")
    log="$build/artifacts/$target.log"
    echo "== fuzz_$target: replay, then ${seconds}s of fuzzing"
    if ! "$fuzzer" "${options[@]}" -runs=0 "${replayed[@]}" >"$log" 2>&1 ||
       ! "$fuzzer" "${options[@]}" "${fuzz_options[@]}" "-max_total_time=$seconds" \
             "$corpus" "${inputs[@]}" >>"$log" 2>&1; then
        echo "fuzz_$target FAILED; last lines of $log:"
        tail -n 60 "$log"
        ls -l "$build/artifacts" | grep -- "$target-" || true
        status=1
        continue
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)|^Done' "$log" | sed 's/^/  /'
done
exit $status
