#!/usr/bin/env bash
# Builds what the benchmarks need (optimised, RelWithDebInfo) and prints one Markdown table of
# every whole-program figure: format throughput beside wc -l, analysis time and peak memory,
# server latency and request times, the server scenarios of bench/server_bench.py, and ngspice
# reading the same netlists.
#
#   bench/run-all.sh [--core N] [--runs N] [--no-ngspice-100] [--work-dir DIR]
#
# NET_VANE_BUILD_DIR chooses the build folder (default build/default, the "default" preset).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${NET_VANE_BUILD_DIR:-$root/build/default}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNET_VANE_BENCH=ON >/dev/null
cmake --build "$build" --target net-vane analyze_file_bench requests_bench -j "${NET_VANE_JOBS:-3}" >&2
exec python3 "$root/bench/run_all.py" --build-dir "$build" "$@"
