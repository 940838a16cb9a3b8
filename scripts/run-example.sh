#!/usr/bin/env bash
# Builds net-vane and formats the sample netlist examples/rc.sp to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >&2
cmake --build --preset default --target net-vane >&2
exec build/default/net-vane/net-vane format examples/rc.sp
