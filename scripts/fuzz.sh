#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a fixed time, seeded from the real netlists,
# the reference entries and the recorded sessions under fuzz/seeds/.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]  (default 10 seconds, every target)
#
# For a target NAME_fuzz the seeds are: what earlier runs found (build/sanitize/runs/NAME_fuzz),
# fuzz/seeds/NAME/, small corpus netlists when fuzz/seeds/NAME.from-corpus exists, and the
# folders listed (relative to the repository) in fuzz/seeds/NAME.dirs. fuzz/NAME.dict, when
# present, is the target's dictionary. A failing input is left as build/sanitize/runs/NAME_fuzz-crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift || true
scripts/setup.sh
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$(nproc)"

work=build/sanitize/runs
mkdir -p "$work"
corpus_dir=${NET_VANE_CORPUS_DIR:-../shared/corpus}
# The corpus convention (tests/support/include/test_support/corpus.hpp): without the corpus the seeds taken from it
# are left out, with one line saying so; when CI=true the corpus is required.
if [ ! -d "$corpus_dir" ] && compgen -G 'fuzz/seeds/*.from-corpus' >/dev/null; then
  if [ "${CI:-}" = true ]; then
    echo "fuzz: corpus not found at $corpus_dir (NET_VANE_CORPUS_DIR): CI=true requires the corpus" >&2
    exit 1
  fi
  echo "fuzz: corpus not found at $corpus_dir (NET_VANE_CORPUS_DIR): seeds from the corpus skipped" >&2
fi

targets=()
if (($#)); then
  for name in "$@"; do targets+=("build/sanitize/fuzz/${name%_fuzz}_fuzz"); done
else
  targets=(build/sanitize/fuzz/*_fuzz)
fi

for target in "${targets[@]}"; do
  name=$(basename "$target")
  short=${name%_fuzz}
  found="$work/$name"
  mkdir -p "$found"
  seed_dirs=("$found")
  [ -d "fuzz/seeds/$short" ] && seed_dirs+=("fuzz/seeds/$short")
  if [ -f "fuzz/seeds/$short.from-corpus" ] && [ -d "$corpus_dir" ]; then
    # Small real netlists make good seeds; big ones only slow the fuzzer down.
    corpus_seeds="$work/corpus-seeds"
    if [ ! -d "$corpus_seeds" ]; then
      mkdir -p "$corpus_seeds.tmp"
      mapfile -t small < <(find "$corpus_dir" -type f -size -16k \
        \( -name '*.cir' -o -name '*.sp' -o -name '*.lib' -o -name '*.net' -o -name '*.spice' \) | sort)
      for f in "${small[@]:0:400}"; do cp "$f" "$corpus_seeds.tmp/$(echo "$f" | md5sum | cut -c1-16)"; done
      mv "$corpus_seeds.tmp" "$corpus_seeds"
    fi
    seed_dirs+=("$corpus_seeds")
  fi
  if [ -f "fuzz/seeds/$short.dirs" ]; then
    while read -r dir; do
      [ -n "$dir" ] && seed_dirs+=("$dir")
    done <"fuzz/seeds/$short.dirs"
  fi
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536
    -artifact_prefix="$work/$name-" -print_final_stats=1)
  [ -f "fuzz/$short.dict" ] && options+=(-dict="fuzz/$short.dict")
  echo "== fuzz $name for ${seconds}s" >&2
  "$target" "${options[@]}" "${seed_dirs[@]}" 2>"$work/$name.log" \
    || { tail -n 60 "$work/$name.log" >&2; echo "fuzz: $name found a failure" >&2; exit 1; }
  grep -E '^stat::number_of_executed_units' "$work/$name.log" | sed "s/^/fuzz: $name /" >&2 || true
done
echo "fuzz: every target ran ${seconds}s without a failure" >&2
