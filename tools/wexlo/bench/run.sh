#!/usr/bin/env bash
# Benchmark of wexlo (not a test): dumps a large machine of the stand-in runtime (PORTS
# ports, five boxes of ten entries each) RUNS times and prints runs per second and the
# size of one dump. Run it on a Release build:
#
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVEL_TESTS=OFF
#   cmake --build build-rel --target wexlo zarvel_wibukey_runtime
#   tools/wexlo/bench/run.sh build-rel [RUNS] [PORTS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(cd "${1:-$root/build-rel}" && pwd)
runs=${2:-200}
ports=${3:-50}

work=$(mktemp -d /tmp/wexlo-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
machine="$work/machine.txt"
{
    echo "dll Version 6.30 of 2023-Nov-07 (Build 3045)"
    echo "driver Version 6.30 of 2023-Nov-07 (Build 3046)"
    for ((p = 0; p < ports; ++p)); do
        echo "port PORT$p"
        for ((b = 0; b < 5; ++b)); do
            echo "box 3-$((p * 5 + b + 1000)) 7"
            for ((e = 0; e < 10; ++e)); do
                echo "entry $((0x4100 + e)) 1001 $e 0x07E90C1F 0"
            done
        done
    done
} > "$machine"

export LD_LIBRARY_PATH="$build/runtimes" ZARVEL_SIM_WIBUKEY="$machine"
"$build/bin/wexlo" > "$work/dump.txt"
start=$(date +%s.%N)
for ((i = 0; i < runs; ++i)); do
    "$build/bin/wexlo" > /dev/null
done
end=$(date +%s.%N)
awk -v runs="$runs" -v s="$start" -v e="$end" -v bytes="$(wc -c < "$work/dump.txt")" \
    'BEGIN { printf "%d runs in %.2f s: %.1f runs/s, %d bytes per dump\n", runs, e - s, runs / (e - s), bytes }'
