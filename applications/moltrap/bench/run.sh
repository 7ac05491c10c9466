#!/usr/bin/env bash
# Benchmark of moltrap (not a test): converts COUNT typical WibuKey dumps (the sample
# machine's dump as wexlo prints it, one host polled every five minutes, each wrapped as a
# raw data log) once to CSV and once to data logs, and prints files per second and peak
# memory as /usr/bin/time -v measures them. Run it on a Release build:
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

printf '%8s  %-6s  %9s  %12s  %14s  %s\n' files format seconds "files/s" "peak RSS KiB" output
for count in "${counts[@]}"; do
    source="$work/src-$count"
    mkdir -p "$source"
    "$build/libraries/datahandling/raw_dump_files" "$count" "$source" "$work/dump.txt" wibukey-dump
    for format in csv zarvel; do
        target="$work/out-$count-$format"
        /usr/bin/time -v -o "$work/time.txt" \
            "$build/bin/moltrap" --srcdir "$source" --trgdir "$target" --format "$format" ${MOLTRAP_ARGS:-}
        seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0;
                  for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/time.txt")
        peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
        output="$(ls "$target" | wc -l) files, $(du -sk "$target" | cut -f1) KiB"
        printf '%8d  %-6s  %9.2f  %12.0f  %14d  %s\n' "$count" "$format" "$seconds" \
            "$(awk -v c="$count" -v s="$seconds" 'BEGIN { print (s > 0 ? c / s : 0) }')" "$peak" "$output"
    done
    rm -rf "$source" "$work"/out-"$count"-*
done
