# Sourced by the poll parsers' benchmarks (applications/*/bench/run.sh) after they set
# `root` (the source tree) and `name`: takes the build directory (default build-rel) and the
# file counts (default 2500 5000 10000) from the arguments into `build` and `counts`, and
# makes a scratch machine in `work` (removed on exit) with its own registry store, locks,
# common folder, zone and signature keys, StartupLogDir and ConfigurationDir set; defines
# measure, row and run_counts (below) for the runs.
build=$(cd "${1:-$root/build-rel}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(2500 5000 10000)

work=$(mktemp -d "/tmp/$name-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export ZARVEL_REGISTRY_ROOT="$work/registry" ZARVEL_LOCK_DIR="$work/locks" ZARVEL_COMMON_DIR="$work/common"
export TZ=UTC ZARVEL_SIGNATURE_KEYS="$root/libraries/datahandling/keys/default.keys"
unset ZARVEL_ENV ZARVEL_TZ
mkdir -p "$ZARVEL_REGISTRY_ROOT" "$ZARVEL_LOCK_DIR" "$ZARVEL_COMMON_DIR" "$work/logs" "$work/conf"
for setting in "StartupLogDir $work/logs" "ConfigurationDir $work/conf"; do
    "$build/bin/zarvel-reg" set 'HKEY_LOCAL_MACHINE\SOFTWARE\Zarvel\Resources' $setting
done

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

# For each count: makes that many raw data logs of DATATYPE from "$work/dump.txt" (of
# BENCH_HOSTS hosts, default 1, all polled in each round), times
# md5sum over them, then COMMAND... --srcdir --trgdir --format for both formats.
run_counts() {
    local datatype=$1 label=$2
    shift 2
    printf '%8s  %-14s  %9s  %10s  %12s  %s\n' files run seconds "files/s" "peak KiB" output
    for count in "${counts[@]}"; do
        local source="$work/src-$count"
        mkdir -p "$source"
        "$build/libraries/datahandling/raw_dump_files" "$count" "$source" "$work/dump.txt" "$datatype" \
            "${BENCH_HOSTS:-1}"
        measure sh -c "find '$source' -type f -print0 | sort -z | xargs -0 md5sum"
        row "$count" md5sum "$(du -sk "$source" | cut -f1) KiB read"
        for format in csv zarvel; do
            local target="$work/out-$count-$format"
            measure "$@" --srcdir "$source" --trgdir "$target" --format "$format"
            row "$count" "$label $format" "$(ls "$target" | wc -l) files, $(du -sk "$target" | cut -f1) KiB"
        done
        rm -rf "$source" "$work"/out-"$count"-*
    done
}
