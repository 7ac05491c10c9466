#!/usr/bin/env bash
# Benchmark of vennick (not a test): converts COUNT typical Vector dumps (the sample
# machine's dump as vintrey prints it, of one host polled every five minutes, each wrapped
# as a raw data log) once to CSV and once to data logs, and prints files per second and
# peak memory as /usr/bin/time -v measures them, beside md5sum reading the same files in
# the same run. Run it on a Release build:
#
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVEL_TESTS=OFF
#   cmake --build build-rel --target vennick vintrey zarvel_vector_runtime raw_dump_files zarvel-reg
#   applications/vennick/bench/run.sh build-rel 2500 5000 10000
#
# VENNICK_ARGS adds options to every vennick run (for example "--debug error").
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
name=vennick
# shellcheck source=../../../scripts/bench-machine.sh
. "$root/scripts/bench-machine.sh"
LD_LIBRARY_PATH="$build/runtimes" ZARVEL_SIM_VECTOR="$root/samples/vector-machine.txt" \
    "$build/bin/vintrey" > "$work/dump.txt"

# shellcheck disable=SC2086
run_counts vector-dump vennick "$build/bin/vennick" --srcfilehandling leave ${VENNICK_ARGS:-}
