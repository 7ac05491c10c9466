#!/usr/bin/env bash
# Benchmark of moltrap (not a test): converts COUNT typical WibuKey dumps (the sample
# machine's dump as wexlo prints it, one host polled every five minutes, each wrapped as a
# raw data log) once to CSV and once to data logs, beside md5sum reading the same files in
# the same run (libraries/datahandling/benchmarks/poll-parser-bench.sh). Run it on a
# Release build:
#
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVEL_TESTS=OFF
#   cmake --build build-rel --target moltrap raw_dump_files wexlo zarvel-reg zarvel_wibukey_runtime
#   applications/moltrap/bench/run.sh build-rel 2500 5000 10000
#
# MOLTRAP_ARGS adds options to every moltrap run (for example "--debug error").
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(cd "${1:-$root/build-rel}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(2500 5000 10000)
. "$root/libraries/datahandling/benchmarks/poll-parser-bench.sh"

bench_setup moltrap
LD_LIBRARY_PATH="$build/runtimes" ZARVEL_SIM_WIBUKEY="$root/samples/wibukey-machine.txt" \
    "$build/bin/wexlo" > "$work/dump.txt"
bench_header
for count in "${counts[@]}"; do
    bench_sources "$count" "$work/dump.txt" wibukey-dump
    for format in csv zarvel; do
        target="$work/out-$count-$format"
        bench_run "$count" "moltrap $format" "$target" "$build/bin/moltrap" --srcdir "$source" --trgdir "$target" \
            --format "$format" ${MOLTRAP_ARGS:-}
    done
    bench_clean "$count"
done
