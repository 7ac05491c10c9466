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

# Seconds of wall-clock time and peak resident KiB of the command, from /usr/bin/time -v.
measure() {
    /usr/bin/time -v -o "$work/time.txt" "$@" > /dev/null
    seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0;
              for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/time.txt")
    peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
}
# One row: files, run, seconds, files per second, peak KiB, what the run read or made.
row() {
    printf '%8d  %-14s  %9.2f  %10s  %12d  %s\n' "$1" "$2" "$seconds" \
        "$(awk -v c="$1" -v s="$seconds" 'BEGIN { printf "%.0f", (s > 0 ? c / s : 0) }')" "$peak" "$3"
}

printf '%8s  %-14s  %9s  %10s  %12s  %s\n' files run seconds "files/s" "peak KiB" output
for count in "${counts[@]}"; do
    source="$work/src-$count"
    mkdir -p "$source"
    "$build/libraries/datahandling/raw_dump_files" "$count" "$source" "$work/dump.txt" vector-dump
    measure sh -c "find '$source' -type f -print0 | sort -z | xargs -0 md5sum"
    row "$count" md5sum "$(du -sk "$source" | cut -f1) KiB read"
    for format in csv zarvel; do
        target="$work/out-$count-$format"
        measure "$build/bin/vennick" --srcdir "$source" --trgdir "$target" --format "$format" \
            --srcfilehandling leave ${VENNICK_ARGS:-}
        row "$count" "vennick $format" "$(ls "$target" | wc -l) files, $(du -sk "$target" | cut -f1) KiB"
    done
    rm -rf "$source" "$work"/out-"$count"-*
done
