#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each for a given time,
# starting from its seed corpus in fuzz/seeds/<target> and its regression inputs in
# fuzz/regressions/<target> (when there are any). Not part of the tests (CI does not run it;
# the tests only replay those inputs).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS is the time per target (default 60); without targets every one runs. New inputs
# are kept in <build>/fuzz/corpus/<target>, failing ones in <build>/fuzz/artifacts/<target>.
# The exit status is 1 when any target found a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZARVEL_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(configuration_file datalog_reader wibukey_converter vector_converter codemeter_converter time_text
        client_time_text)
fi

# clang and its fuzzer runtime are needed here only, so they are asked for here only.
"$root/scripts/install-deps.sh" clang libclang-rt-dev

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DZARVEL_FUZZ=ON -DZARVEL_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in "${targets[@]}"; do
    corpus="$build/fuzz/corpus/$target"
    artifacts="$build/fuzz/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    inputs=("$corpus" "$root/fuzz/seeds/$target")
    [ -d "$root/fuzz/regressions/$target" ] && inputs+=("$root/fuzz/regressions/$target")
    echo "== $target for ${seconds} s"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -artifact_prefix="$artifacts/" \
        "${inputs[@]}"; then
        echo "== $target found a failure: the input is in $artifacts" >&2
        status=1
    fi
done
exit $status
