#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZARVEL_TEST_BUILD_DIR:-$root/build-test}

# JOBS: how many compile jobs the build, and tests the test run, run at once (default: all
# cores).
jobs=${JOBS:-$(nproc)}
case $jobs in
    '' | *[!0-9]* | 0*) echo "JOBS must be a number above 0, not \"$jobs\"" >&2; exit 2 ;;
esac

"$root/scripts/install-deps.sh"
# The poll parsers' end-to-end tests run their program at every step of a run, killed there
# or failing there, thousands of process starts: they run it from a Release build of just
# those programs, without sanitizers (ZARVEL_TEST_FAST_BIN_DIR). Every other test runs the
# sanitizer build.
fast=$build/fast
cmake -S "$root" -B "$fast" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVEL_SANITIZE=OFF -DZARVEL_TESTS=OFF >/dev/null
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARVEL_SANITIZE=ON -DZARVEL_TESTS=ON \
    -DZARVEL_TEST_FAST_BIN_DIR="$fast/bin" >/dev/null
cmake --build "$build" -j "$jobs"
cmake --build "$fast" -j "$jobs" --target moltrap vennick caddow
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
