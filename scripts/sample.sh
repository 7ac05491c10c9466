#!/usr/bin/env bash
# The suite's main job end to end on built-in sample data: installs what is missing,
# builds, then runs the programs against the stand-in runtimes in a scratch directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZARVEL_SAMPLE_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVEL_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

work=${ZARVEL_SAMPLE_DIR:-$(mktemp -d /tmp/zarvel-sample-XXXXXX)}
mkdir -p "$work"
export LD_LIBRARY_PATH="$build/runtimes${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

echo "== WibuKey dump of the sample machine ($root/samples/wibukey-machine.txt)"
ZARVEL_SIM_WIBUKEY="$root/samples/wibukey-machine.txt" "$build/bin/wexlo"

echo
echo "== Sending the finished data logs to the collecting-server stand-in on loopback"
send_dir="$work/send"; arrived="$work/arrived"
mkdir -p "$send_dir" "$arrived"
# Until the chain above leaves its .data files here, a small generated one stands in.
ls "$send_dir"/*.data >/dev/null 2>&1 || printf 'sample data log\n' > "$send_dir/sample-01.data"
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
