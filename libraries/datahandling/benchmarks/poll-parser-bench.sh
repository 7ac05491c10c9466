# The steps that the poll parsers' benchmarks share (applications/*/bench/run.sh source this
# file after setting root and build). Each prints rows of: files, run, seconds, files per
# second and peak resident KiB as /usr/bin/time -v measures them, and what the run made.
#
#   bench_setup NAME                 a scratch machine of its own in $work (removed on exit):
#                                    registry store with StartupLogDir and ConfigurationDir,
#                                    locks, common folder, zone UTC and the signature keys
#   bench_header                     the column names
#   bench_sources COUNT DUMP TYPE    $source: COUNT raw data logs of data type TYPE holding the
#                                    dump file DUMP (one host polled every five minutes), and
#                                    the row of md5sum reading them, the reference
#   bench_run COUNT LABEL TARGET CMD runs CMD and prints its row with what TARGET holds
#   bench_clean                      removes the sources and the targets of the count

bench_setup() {
    work=$(mktemp -d "/tmp/$1-bench-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    export ZARVEL_REGISTRY_ROOT="$work/registry" ZARVEL_LOCK_DIR="$work/locks" ZARVEL_COMMON_DIR="$work/common"
    export TZ=UTC ZARVEL_SIGNATURE_KEYS="$root/libraries/datahandling/keys/default.keys"
    unset ZARVEL_ENV ZARVEL_TZ
    mkdir -p "$ZARVEL_REGISTRY_ROOT" "$ZARVEL_LOCK_DIR" "$ZARVEL_COMMON_DIR" "$work/logs" "$work/conf"
    local setting
    for setting in "StartupLogDir $work/logs" "ConfigurationDir $work/conf"; do
        "$build/bin/zarvel-reg" set 'HKEY_LOCAL_MACHINE\SOFTWARE\Zarvel\Resources' $setting
    done
}

# Seconds of wall-clock time and peak resident KiB of the command, from /usr/bin/time -v.
bench_measure() {
    /usr/bin/time -v -o "$work/time.txt" "$@" > /dev/null
    seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0;
              for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/time.txt")
    peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
}

bench_header() {
    printf '%8s  %-14s  %9s  %10s  %12s  %s\n' files run seconds "files/s" "peak KiB" output
}

bench_row() { # COUNT LABEL OUTPUT
    printf '%8d  %-14s  %9.2f  %10s  %12d  %s\n' "$1" "$2" "$seconds" \
        "$(awk -v c="$1" -v s="$seconds" 'BEGIN { printf "%.0f", (s > 0 ? c / s : 0) }')" "$peak" "$3"
}

bench_sources() {
    source="$work/src-$1"
    mkdir -p "$source"
    "$build/libraries/datahandling/raw_dump_files" "$1" "$source" "$2" "$3"
    bench_measure sh -c "find '$source' -type f -print0 | sort -z | xargs -0 md5sum"
    bench_row "$1" md5sum "$(du -sk "$source" | cut -f1) KiB read"
}

bench_run() {
    local count=$1 label=$2 target=$3
    shift 3
    bench_measure "$@"
    bench_row "$count" "$label" "$(ls "$target" | wc -l) files, $(du -sk "$target" | cut -f1) KiB"
}

bench_clean() {
    rm -rf "$work/src-$1" "$work"/out-"$1"-*
}
