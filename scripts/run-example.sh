#!/usr/bin/env bash
# Builds net-vane and formats the sample netlist examples/rc.sp to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target net-vane
exec build/default/net-vane/net-vane format examples/rc.sp
