#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build, then the sanitizer build, then
# a short pass of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
for preset in default sanitize; do
  echo "== build and test: $preset" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# A short fuzzing pass over every target (about a minute); scripts/fuzz.sh 600 is the long run.
echo "== fuzz: every target briefly" >&2
scripts/fuzz.sh 8
