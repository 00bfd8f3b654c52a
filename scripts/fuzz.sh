#!/usr/bin/env bash
# Builds the fuzz drivers of the readers of outside files (tests/fuzz: clang's libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer, a configuration of its own that compiles only
# the readers) and runs each over its seed corpus (tests/fuzz/corpus/NAME) and then for SECONDS
# more. Fails on any crash, leak, hang (an input taking over 20 s) or memory over 2 GB; the
# input that failed is kept in BUILD_DIR/findings. New inputs the fuzzer finds go to
# BUILD_DIR/corpus, never into the committed corpus.
# Usage: scripts/fuzz.sh [SECONDS] [BUILD_DIR]   (defaults: 10, build-fuzz)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-10}"
build="${2:-$root/build-fuzz}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER="${KV_FUZZ_CXX:-clang++}" "${launcher[@]}" >/dev/null
cmake --build "$build" -j "${KV_BUILD_JOBS:-$(nproc)}"

# Qt looks for no plug-ins or platform here; reports go to the terminal whole.
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

mkdir -p "$build/findings"
failed=()
for seeds in "$root"/tests/fuzz/corpus/*/; do
    name="$(basename "$seeds")"
    driver="$build/fuzz_$name"
    [[ -x "$driver" ]] || { echo "fuzz_$name: no driver" >&2; failed+=("$name"); continue; }
    work="$build/corpus/$name"
    mkdir -p "$work"
    echo "== fuzz_$name: $(ls "$seeds" | wc -l) seeds, then ${seconds} s"
    log="$build/fuzz_$name.log"
    if "$driver" "$work" "$seeds" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
            -malloc_limit_mb=2048 -artifact_prefix="$build/findings/$name-" -print_final_stats=1 \
            >"$log" 2>&1; then
        grep -E '^stat::number_of_executed_units|^Done' "$log" | sed 's/^/   /' || true
    else
        echo "   FAILED (log: $log)"
        grep -E 'ERROR|SUMMARY|Test unit written|runtime error' "$log" | head -20 | sed 's/^/   /'
        failed+=("$name")
    fi
done
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzzing found problems in: ${failed[*]}" >&2
    exit 1
fi
echo "fuzzing: no findings"
