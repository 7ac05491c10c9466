#!/usr/bin/env bash
# Benchmark of moltrap (not a test): converts COUNT typical WibuKey dumps (the sample
# machine's dump as wexlo prints it, one host polled every five minutes, each wrapped as a
# raw data log) once to CSV and once to data logs, and prints files per second and peak
# memory as /usr/bin/time -v measures them, beside md5sum reading the same files in the
# same run. Run it on a Release build:
#
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVEL_TESTS=OFF
#   cmake --build build-rel --target moltrap raw_dump_files wexlo zarvel-reg zarvel_wibukey_runtime
#   applications/moltrap/bench/run.sh build-rel 2500 5000 10000
#
# MOLTRAP_ARGS adds options to every moltrap run (for example "--debug error").
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
name=moltrap
# shellcheck source=../../../scripts/bench-machine.sh
. "$root/scripts/bench-machine.sh"
LD_LIBRARY_PATH="$build/runtimes" ZARVEL_SIM_WIBUKEY="$root/samples/wibukey-machine.txt" \
    "$build/bin/wexlo" > "$work/dump.txt"

# shellcheck disable=SC2086
run_counts wibukey-dump moltrap "$build/bin/moltrap" ${MOLTRAP_ARGS:-}
