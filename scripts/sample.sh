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
