#!/usr/bin/env bash
# Checks the style (scripts/style.sh: formatting, then naming), builds everything and runs every
# test: the optimised build, then the sanitizer build, then a short pass of every fuzz target.
# Ends with one summary line of all the passes:
# "tests: N passed, M failed", with ", K skipped" when tests were skipped. Both presets turn
# NET_VANE_WERROR on: warnings are errors here and in CI.
#
# Tests that need the external corpus (label "corpus"; see tests/support/include/test_support/corpus.hpp) are skipped
# when it is absent; with CI=true (as in .ci/run) the corpus is required, and a skipped corpus
# test fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
# The formatting first: it needs no build and fails in seconds.
scripts/style.sh format
# Many tests spend most of their time waiting on a server process, a pipe or a quiet period, not
# computing: twice as many tests as cores keeps the cores busy.
test_jobs=$((2 * jobs))
passed=0
failed=0
skipped=0
ci_required=false
[ "${CI:-}" = true ] && ci_required=true

summary_line() {
  local line="tests: $passed passed, $1 failed"
  ((skipped > 0)) && line+=", $skipped skipped"
  echo "$line"
}
for preset in default sanitize; do
  echo "== build and test: $preset" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  # The naming rules, read from the sanitizer build's compile commands: a clang build, whose
  # precompiled headers clang-tidy reads, which makes the check several times faster.
  if [ "$preset" = sanitize ]; then
    scripts/style.sh names
  fi
  log=$(mktemp)
  status=0
  # The simulation comparison runs ngspice, not our code, for nearly all of its time: once, in
  # the optimised pass, is enough.
  exclude=()
  [ "$preset" = sanitize ] && exclude=(--label-exclude simulation)
  ctest --preset "$preset" -j "$test_jobs" "${exclude[@]}" 2>&1 | tee "$log" || status=$?
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  # ctest lists each skipped test as "  NN - NAME (Skipped)" and counts it among the passed.
  skipped_names=$(sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$log")
  rm -f "$log"
  skips=0
  [ -n "$skipped_names" ] && skips=$(wc -l <<<"$skipped_names")
  if [ -n "$summary" ]; then
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
    bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
    passed=$((passed + total - bad - skips))
    failed=$((failed + bad))
    skipped=$((skipped + skips))
  fi
  if $ci_required && [ -n "$skipped_names" ]; then
    corpus_tests=$(ctest --preset "$preset" -N -L corpus | sed -nE 's/^[[:space:]]*Test +#[0-9]+: (.*)$/\1/p')
    skipped_corpus=$(grep -Fxf <(printf '%s\n' "$corpus_tests") <<<"$skipped_names" || true)
    if [ -n "$skipped_corpus" ]; then
      echo "CI=true requires the corpus, but these corpus tests were skipped:" >&2
      sed 's/^/  /' <<<"$skipped_corpus" >&2
      bad_corpus=$(wc -l <<<"$skipped_corpus")
      skipped=$((skipped - bad_corpus))
      failed=$((failed + bad_corpus))
      status=1
    fi
  fi
  if [ "$status" -ne 0 ]; then
    summary_line "$((failed > 0 ? failed : 1))"
    exit "$status"
  fi
done

# A short fuzzing pass over every target (about a minute); scripts/fuzz.sh 600 is the long run.
echo "== fuzz: every target briefly" >&2
fuzz_targets=$(ls fuzz/*_fuzz.cpp | wc -l)
if scripts/fuzz.sh 8; then
  passed=$((passed + fuzz_targets))
else
  summary_line "$((failed + 1))"
  exit 1
fi
summary_line "$failed"
