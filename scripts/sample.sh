#!/usr/bin/env bash
# The suite's main job end to end on built-in sample data: installs what is missing,
# builds, then runs the programs against the stand-in runtimes in a scratch directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZARVEL_SAMPLE_BUILD_DIR:-$root/build}

# JOBS: how many compile jobs the build runs at once (default: all cores).
jobs=${JOBS:-$(nproc)}
case $jobs in
    '' | *[!0-9]* | 0*) echo "JOBS must be a number above 0, not \"$jobs\"" >&2; exit 2 ;;
esac

"$root/scripts/install-deps.sh"
echo "== Building into $build ($jobs jobs; the first build takes some minutes)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVEL_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs"
echo

work=${ZARVEL_SAMPLE_DIR:-$(mktemp -d /tmp/zarvel-sample-XXXXXX)}
mkdir -p "$work"
export LD_LIBRARY_PATH="$build/runtimes${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# The sample machine's own local settings, locks and common folder, never the real ones.
export ZARVEL_REGISTRY_ROOT="$work/registry" ZARVEL_LOCK_DIR="$work/locks" ZARVEL_COMMON_DIR="$work/common"
unset ZARVEL_ENV
mkdir -p "$ZARVEL_REGISTRY_ROOT" "$ZARVEL_LOCK_DIR" "$ZARVEL_COMMON_DIR" "$work/logs" "$work/conf"
resources='HKEY_LOCAL_MACHINE\SOFTWARE\Zarvel\Resources'
"$build/bin/zarvel-reg" set "$resources" StartupLogDir "$work/logs"
"$build/bin/zarvel-reg" set "$resources" ConfigurationDir "$work/conf"
"$build/bin/zarvel-reg" set "$resources" SignatureKeyFile "$root/libraries/datahandling/keys/default.keys"

echo "== WibuKey dump of the sample machine ($root/samples/wibukey-machine.txt)"
ZARVEL_SIM_WIBUKEY="$root/samples/wibukey-machine.txt" "$build/bin/wexlo" | tee "$work/wibukey-dump.txt"

echo
echo "== The dump stored as a raw data log, as the collection service stores it"
raw_dir="$work/raw"
"$build/bin/zarvel-rawlog" --savedir "$raw_dir" --application Collector --module license \
    --datatype wibukey-dump --interval 300000 --input "$work/wibukey-dump.txt"

echo
echo "== moltrap: the raw dumps as CSV rows, into $work/csv"
"$build/bin/moltrap" --srcdir "$raw_dir" --trgdir "$work/csv" --format csv
for file in "$work/csv"/*; do echo "-- $file:"; cat "$file"; done

echo
echo "== moltrap: the raw dumps as signed data logs, into $work/send (dumps renamed to .parsed)"
send_dir="$work/send"; arrived="$work/arrived"
"$build/bin/moltrap" --srcdir "$raw_dir" --trgdir "$send_dir" --format zarvel --srcfilehandling rename
echo "-- $send_dir:"; ls -l "$send_dir"
echo "-- $raw_dir:"; ls -l "$raw_dir"

echo
echo "== Vector dump of the sample machine ($root/samples/vector-machine.txt), stored as a raw data log"
raw_vector_dir="$work/raw-vector"
ZARVEL_SIM_VECTOR="$root/samples/vector-machine.txt" "$build/bin/vintrey" | tee "$work/vector-dump.txt"
"$build/bin/zarvel-rawlog" --savedir "$raw_vector_dir" --application Collector --module license \
    --datatype vector-dump --interval 300000 --input "$work/vector-dump.txt"
echo "-- $raw_vector_dir:"; ls -l "$raw_vector_dir"

# The servers of the stand-in CodeMeter runtime answer at the two simulated host addresses.
echo
echo "== CodeMeter dump of the sample machine ($root/samples/codemeter-machine.txt), stored as a raw data log"
raw_codemeter_dir="$work/raw-codemeter"
ZARVEL_SIM_CODEMETER="$root/samples/codemeter-machine.txt" ZARVEL_SIM_IPV4_ADDRESSES="192.0.2.10 192.0.2.20" \
    "$build/bin/corbly" | tee "$work/codemeter-dump.txt"
"$build/bin/zarvel-rawlog" --savedir "$raw_codemeter_dir" --application Collector --module license \
    --datatype codemeter-dump --interval 300000 --input "$work/codemeter-dump.txt"
echo "-- $raw_codemeter_dir:"; ls -l "$raw_codemeter_dir"

echo
echo "== caddow: the raw CodeMeter dumps as CSV rows into $work/csv, and as signed data logs into $send_dir"
"$build/bin/caddow" --srcdir "$raw_codemeter_dir" --trgdir "$work/csv" --format csv
for file in "$work/csv"/CodeMeter-*; do echo "-- $file:"; cat "$file"; done
"$build/bin/caddow" --srcdir "$raw_codemeter_dir" --trgdir "$send_dir" --format zarvel --srcfilehandling rename
echo "-- $send_dir:"; ls -l "$send_dir"

echo
echo "== vennick: the raw Vector dumps as CSV rows into $work/csv, then as signed data logs into $send_dir"
"$build/bin/vennick" --srcdir "$raw_vector_dir" --trgdir "$work/csv" --format csv --srcfilehandling leave
for file in "$work/csv"/Vector-* "$work/csv/vector.status"; do echo "-- $file:"; cat "$file"; echo; done
"$build/bin/vennick" --srcdir "$raw_vector_dir" --trgdir "$send_dir" --format zarvel --srcfilehandling rename
echo "-- $send_dir:"; ls -l "$send_dir"

echo
echo "== Sending the finished data logs to the collecting-server stand-in on loopback"
mkdir -p "$send_dir" "$arrived"
rm -f "$work/collector.port"
timeout 120 "$build/bin/zarvel-collector-standin" --port-file "$work/collector.port" --store "$arrived" \
    > "$work/collector.log" &
collector=$!
for _ in $(seq 100); do [ -s "$work/collector.port" ] && break; sleep 0.1; done
ZARVEL_LOCK_DIR="$work/locks" ZARVEL_COMMON_DIR="$work/common" \
    "$build/bin/tessel" -s 127.0.0.1 -p "$(cat "$work/collector.port")" -l "$send_dir"
wait "$collector" || true
cat "$work/collector.log"
echo "-- arrived in $arrived:"; ls -l "$arrived"
echo "-- left in $send_dir:"; ls -A "$send_dir"
echo
echo "Results: CSV in $work/csv, data logs sent to $arrived, program logs in $work/logs"
