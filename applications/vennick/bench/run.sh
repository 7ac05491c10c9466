#!/usr/bin/env bash
# Benchmark of vennick (not a test): converts COUNT typical Vector dumps (the sample
# machine's dump as vintrey prints it, of one host polled every five minutes, each wrapped
# as a raw data log) once to CSV and once to data logs, beside md5sum reading the same files
# in the same run (libraries/datahandling/benchmarks/poll-parser-bench.sh). Run it on a
# Release build:
#
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVEL_TESTS=OFF
#   cmake --build build-rel --target vennick vintrey zarvel_vector_runtime raw_dump_files zarvel-reg
#   applications/vennick/bench/run.sh build-rel 2500 5000 10000
#
# VENNICK_ARGS adds options to every vennick run (for example "--debug error").
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(cd "${1:-$root/build-rel}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(2500 5000 10000)
. "$root/libraries/datahandling/benchmarks/poll-parser-bench.sh"

bench_setup vennick
LD_LIBRARY_PATH="$build/runtimes" ZARVEL_SIM_VECTOR="$root/samples/vector-machine.txt" \
    "$build/bin/vintrey" > "$work/dump.txt"
bench_header
for count in "${counts[@]}"; do
    bench_sources "$count" "$work/dump.txt" vector-dump
    for format in csv zarvel; do
        target="$work/out-$count-$format"
        bench_run "$count" "vennick $format" "$target" "$build/bin/vennick" --srcdir "$source" --trgdir "$target" \
            --format "$format" --srcfilehandling leave ${VENNICK_ARGS:-}
    done
    bench_clean "$count"
done
