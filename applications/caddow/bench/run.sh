#!/usr/bin/env bash
# Benchmark of caddow (not a test): converts COUNT typical CodeMeter dumps (one container,
# two firms, four products, one with a checkout time, of one host polled every five
# minutes, each wrapped as a raw data log) once to CSV and once to data logs, with the
# converter's wait set to zero in the process (caddow_nowait), and prints files per
# second and peak memory as /usr/bin/time -v measures them, beside md5sum reading the same
# files in the same run. A last run of the real caddow over a few files shows what the
# converter's own wait (25 ms after every step of its line loop) adds per file, and a run over one
# dump whose product item text has ITEM_PARTS parts (default "10000 40000") shows that the
# split into products stays linear. Run it on a Release build:
#
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVEL_TESTS=OFF
#   cmake --build build-rel --target caddow caddow_nowait raw_dump_files zarvel-reg
#   applications/caddow/bench/run.sh build-rel 2500 5000 10000
#
# CADDOW_ARGS adds options to every caddow run (for example "--debug error").
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
name=caddow
# shellcheck source=../../../scripts/bench-machine.sh
. "$root/scripts/bench-machine.sh"
cat > "$work/dump.txt" <<'DUMP'
# codemeter=Version 7.60 of 2023-05-10 (Build 5625)
serial=3-2000123; hardware_version=1.18;
FC=100001; firmname=Example Firm;
PC=11; used=0; total=5; ProductItemText=Product One
CheckoutTime=2024-01-20 08:15:00 (UTC)PC=12; used=1; total=1; ProductItemText=Product Two
FC=100002; firmname=Second Firm;
PC=21; used=2; total=10; ProductItemText=Suite >= 2.0
PC=22; used=0; total=3; ProductItemText=Viewer
DUMP
lines=$(wc -l < "$work/dump.txt")

# shellcheck disable=SC2086
run_counts codemeter-dump caddow "$build/applications/caddow/caddow_nowait" ${CADDOW_ARGS:-}

# The converter's wait: 25 ms after each of the converter's steps, two setup steps per file
# and two steps per dump line (none of these lines is skipped).
few=10
source="$work/src-wait"
mkdir -p "$source"
"$build/libraries/datahandling/raw_dump_files" "$few" "$source" "$work/dump.txt" codemeter-dump
measure "$build/bin/caddow" --srcdir "$source" --trgdir "$work/out-wait" --format csv ${CADDOW_ARGS:-}
row "$few" "caddow (wait)" "$(awk -v s="$seconds" -v n="$few" 'BEGIN { printf "%.0f ms per file", s * 1000 / n }')"
echo "the converter's own wait per file of $lines lines: $(( (2 + 2 * lines) * 25 )) ms"

# One product item text of many "/" parts: each part becomes a product, so the time should
# grow with the parts, not with their square.
for parts in ${ITEM_PARTS:-10000 40000}; do
    source="$work/src-parts-$parts"
    mkdir -p "$source"
    {
        head -n 3 "$work/dump.txt"
        printf 'PC=11; used=0; total=5; ProductItemText='
        awk -v n="$parts" 'BEGIN { for (i = 0; i < n; i++) printf "%sItem %d >= %d.0", (i ? "/" : ""), i, i; print "" }'
    } > "$work/dump-parts.txt"
    "$build/libraries/datahandling/raw_dump_files" 1 "$source" "$work/dump-parts.txt" codemeter-dump
    measure "$build/applications/caddow/caddow_nowait" --srcdir "$source" --trgdir "$work/out-parts-$parts" \
        --format csv ${CADDOW_ARGS:-}
    row 1 "caddow parts" "one item text of $parts parts, $(($(cat "$work"/out-parts-"$parts"/*.csv | wc -l) - 1)) rows"
    rm -rf "$source" "$work/out-parts-$parts"
done
