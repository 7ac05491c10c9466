#!/usr/bin/env bash
# Benchmark of the poll parsers on the inputs whose cost grows with their shape (not a test):
#   own-stems   10,000 dumps of 1,000 hosts polled hourly, each at its own minute: every
#               data log has a name stem of its own;
#   off-hour    10,000 dumps of one host polled every 5 minutes from 7 min 13 s past the
#               hour: one data log per hour, each of its own stem;
#   shared      10,000 dumps of 1,000 hosts polled every 5 minutes at one time: data logs
#               of shared stems;
#   csv-200     2,000 dumps of one host with 200 entries each, to CSV.
# Each case times md5sum over its input and the program on it (the fastest of RUNS runs of
# each, in the same run of this script), prints the ratio, the peak memory, and from one run
# under strace the syncs per data log, the status calls per source and the bytes the run
# wrote into its journal. Run it on a Release build (build-test/fast or build-rel):
#
#   scripts/bench-poll-cases.sh BUILD [PROGRAM...]      (moltrap vennick caddow; default moltrap)
#
# CASES (default "own-stems off-hour shared csv-200") and RUNS (default 3) choose the cases
# and the runs. caddow runs as caddow_nowait (the converter's own wait set to zero), which
# only a build with tests makes; without it caddow is left out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=poll-cases
build_arg=${1:-$root/build-rel}
shift || true
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(moltrap)
# shellcheck source=bench-machine.sh
. "$root/scripts/bench-machine.sh" "$build_arg"
runs=${RUNS:-3}
cases=${CASES:-own-stems off-hour shared csv-200}
command -v strace > /dev/null || { echo "bench-poll-cases: strace is needed" >&2; exit 2; }

# The fastest wall-clock seconds of RUNS runs of the command (peak KiB of the last), with
# the target directory emptied before each run.
fastest() {
    local target=$1 best=""
    shift
    for _ in $(seq "$runs"); do
        rm -rf "$target"
        measure "$@"
        if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$seconds; fi
    done
    seconds=$best
}

# Syncs, status calls and journal bytes of one run under strace.
traced() {
    local target=$1
    shift
    rm -rf "$target"
    strace -f -y -qq -o "$work/trace" "$@" > /dev/null 2>&1 || true
    syncs=$(grep -cE '^[0-9]+ +(fsync|fdatasync)\(' "$work/trace" || true)
    stats=$(grep -cE '^[0-9]+ +(stat|lstat|fstat|newfstatat|statx|fstatat64)\(' "$work/trace" || true)
    journal=$(awk '/^[0-9]+ +write\([0-9]+<[^>]*\.journal>/ { n = $NF; if (n > 0) s += n } END { print s + 0 }' \
        "$work/trace")
    datalogs=$(find "$target" -maxdepth 1 -name '*.data' | wc -l)
}

machine() {
    case $1 in
    moltrap) echo "wibukey-dump wexlo ZARVEL_SIM_WIBUKEY samples/wibukey-machine.txt" ;;
    vennick) echo "vector-dump vintrey ZARVEL_SIM_VECTOR samples/vector-machine.txt" ;;
    caddow) echo "codemeter-dump corbly ZARVEL_SIM_CODEMETER samples/codemeter-machine.txt" ;;
    esac
}

printf '%-8s %-9s %7s %7s %7s %8s %9s %8s %10s %8s\n' program case md5sum seconds ratio "peak KiB" \
    "data logs" syncs/log "stats/src" "jnl B/log"
for program in "${programs[@]}"; do
    read -r datatype dumper variable sample <<< "$(machine "$program")"
    binary="$build/bin/$program"
    args=()
    case $program in
    vennick) args=(--srcfilehandling leave) ;;
    caddow)
        binary="$build/applications/caddow/caddow_nowait"
        [ -x "$binary" ] || { echo "caddow: no caddow_nowait in $build (a build with tests makes it)"; continue; }
        ;;
    esac
    env LD_LIBRARY_PATH="$build/runtimes" "$variable=$root/$sample" "$build/bin/$dumper" > "$work/dump.txt"
    for case in $cases; do
        source="$work/src-$program-$case"
        target="$work/out-$program-$case"
        mkdir -p "$source"
        format=zarvel
        case $case in
        own-stems) make=(10000 "$source" "$work/dump.txt" "$datatype" 1000 3600000 0 own) ;;
        off-hour) make=(10000 "$source" "$work/dump.txt" "$datatype" 1 300000 433000) ;;
        shared) make=(10000 "$source" "$work/dump.txt" "$datatype" 1000) ;;
        csv-200)
            format=csv
            dump="$work/dump.txt"
            if [ "$program" = moltrap ]; then
                # 4 ports of 5 boxes of 10 entries (as many as wexlo lists of each).
                {
                    for port in 0 1 2 3; do
                        echo "port USB$port"
                        for box in $(seq $((port * 5)) $((port * 5 + 4))); do
                            echo "box 3-$((55000 + box)) 7"
                            for i in $(seq 0 9); do echo "entry 0x010$i 1001 $((box * 10 + i)) 0 0"; done
                        done
                    done
                } > "$work/machine-200.txt"
                LD_LIBRARY_PATH="$build/runtimes" ZARVEL_SIM_WIBUKEY="$work/machine-200.txt" \
                    "$build/bin/wexlo" > "$work/dump-200.txt"
                dump="$work/dump-200.txt"
            fi
            make=(2000 "$source" "$dump" "$datatype" 1)
            ;;
        *) echo "bench-poll-cases: no case $case" >&2; exit 2 ;;
        esac
        "$build/libraries/datahandling/raw_dump_files" "${make[@]}"
        sources=$(find "$source" -type f | wc -l)
        fastest "$work/none" sh -c "find '$source' -type f -print0 | sort -z | xargs -0 md5sum"
        md5=$seconds
        run=("$binary" "${args[@]}" --srcdir "$source" --trgdir "$target" --format "$format")
        fastest "$target" "${run[@]}"
        traced "$target" "${run[@]}"
        if [ "$format" = csv ]; then datalogs=0; fi
        printf '%-8s %-9s %7.2f %7.2f %7.2f %8d %9d %8s %10s %8s\n' "$program" "$case" "$md5" "$seconds" \
            "$(awk -v a="$seconds" -v b="$md5" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')" "$peak" \
            "$datalogs" \
            "$(awk -v s="$syncs" -v d="$datalogs" 'BEGIN { if (d > 0) printf "%.3f", s / d; else printf "-" }')" \
            "$(awk -v s="$stats" -v n="$sources" 'BEGIN { printf "%.2f", s / n }')" \
            "$(awk -v j="$journal" -v d="$datalogs" 'BEGIN { if (d > 0) printf "%.0f", j / d; else printf "-" }')"
        rm -rf "$source" "$target"
    done
done
