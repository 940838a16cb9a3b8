#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build, then the sanitizer build, then
# a short pass of every fuzz target. Ends with one summary line of all the passes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
passed=0
failed=0
for preset in default sanitize; do
  echo "== build and test: $preset" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  log=$(mktemp)
  status=0
  # The simulation comparison runs ngspice, not our code, for nearly all of its time: once, in
  # the optimised pass, is enough.
  exclude=()
  [ "$preset" = sanitize ] && exclude=(--label-exclude simulation)
  ctest --preset "$preset" -j "$jobs" "${exclude[@]}" 2>&1 | tee "$log" || status=$?
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  rm -f "$log"
  if [ -n "$summary" ]; then
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
    bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  fi
  if [ "$status" -ne 0 ]; then
    echo "tests: $passed passed, $((failed > 0 ? failed : 1)) failed"
    exit "$status"
  fi
done

# A short fuzzing pass over every target (about a minute); scripts/fuzz.sh 600 is the long run.
echo "== fuzz: every target briefly" >&2
fuzz_targets=$(ls fuzz/*_fuzz.cpp | wc -l)
if scripts/fuzz.sh 8; then
  passed=$((passed + fuzz_targets))
else
  echo "tests: $passed passed, $((failed + 1)) failed"
  exit 1
fi
echo "tests: $passed passed, $failed failed"
