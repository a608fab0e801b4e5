#!/bin/sh
# Builds the libFuzzer targets (clang, ASan + UBSan) in build-fuzz, replays
# every kept reproducer and seed, then fuzzes each target for FUZZ_SECONDS on
# a copy of its seed corpus, so the corpus in the repository stays as it is.
# Fails when any target crashes, hangs, leaks or breaks one of its checks;
# the input that did it is left in <build>/fuzz-artifacts.
#
#   FUZZ_SECONDS=30    time per target (0: replay only)
#   FUZZ_TARGETS="xml ini"   a subset (default: every fuzz/fuzz_*.cpp)
#   FUZZ_BUILD=build-fuzz    build folder
set -eu
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
jobs=${JOBS:-$(nproc)}
targets=${FUZZ_TARGETS:-$(for f in fuzz/fuzz_*.cpp; do n=${f#fuzz/fuzz_}; echo "${n%.cpp}"; done)}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DTARVEX_FUZZ=ON -DTARVEX_GUI=OFF \
    -DTARVEX_WERROR=ON >/dev/null
cmake --build "$build" --target fuzz_targets -j"$jobs"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# An input that takes longer than this is a hang; memory beyond the limit a fault.
limits="-timeout=5 -rss_limit_mb=2048"
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
failed=""
for name in $targets; do
    binary="$build/fuzz/fuzz_$name"
    echo "== fuzz_$name"
    kept=$(find "fuzz/regressions/$name" "fuzz/corpus/$name" -type f 2>/dev/null | sort)
    # shellcheck disable=SC2086
    if [ -n "$kept" ] && ! "$binary" $limits $kept >"$artifacts/$name-replay.log" 2>&1; then
        tail -n 40 "$artifacts/$name-replay.log"
        failed="$failed $name(replay)"
        continue
    fi
    [ "$seconds" -gt 0 ] || continue
    corpus="$build/fuzz-corpus/$name"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    [ -d "fuzz/corpus/$name" ] && cp fuzz/corpus/"$name"/* "$corpus"/
    # shellcheck disable=SC2086
    if ! "$binary" $limits -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts/$name-" "$corpus" >"$artifacts/$name.log" 2>&1; then
        tail -n 40 "$artifacts/$name.log"
        failed="$failed $name"
        continue
    fi
    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$artifacts/$name.log" | tr '\n' ' '
    echo
done
if [ -n "$failed" ]; then
    echo "fuzzing failed:$failed (inputs and logs in $artifacts)" >&2
    exit 1
fi
echo "fuzzing passed: $(echo "$targets" | wc -w) targets, ${seconds}s each"
