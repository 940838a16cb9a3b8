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

# Small real netlists make good seeds; big ones only slow the fuzzer down. Gathered once, before
# any target runs, for the targets that take them.
corpus_seeds="$work/corpus-seeds"
if compgen -G 'fuzz/seeds/*.from-corpus' >/dev/null && [ -d "$corpus_dir" ] && [ ! -d "$corpus_seeds" ]; then
  rm -rf "$corpus_seeds.tmp"
  mkdir -p "$corpus_seeds.tmp"
  mapfile -t small < <(find "$corpus_dir" -type f -size -16k \
    \( -name '*.cir' -o -name '*.sp' -o -name '*.lib' -o -name '*.net' -o -name '*.spice' \) | sort)
  for f in "${small[@]:0:400}"; do cp "$f" "$corpus_seeds.tmp/$(echo "$f" | md5sum | cut -c1-16)"; done
  mv "$corpus_seeds.tmp" "$corpus_seeds"
fi

# Runs one target for the given time; its log is $work/NAME.log.
fuzz_one() {
  local target=$1 name short found
  name=$(basename "$target")
  short=${name%_fuzz}
  found="$work/$name"
  mkdir -p "$found"
  local seed_dirs=("$found")
  [ -d "fuzz/seeds/$short" ] && seed_dirs+=("fuzz/seeds/$short")
  if [ -f "fuzz/seeds/$short.from-corpus" ] && [ -d "$corpus_seeds" ]; then
    seed_dirs+=("$corpus_seeds")
  fi
  if [ -f "fuzz/seeds/$short.dirs" ]; then
    while read -r dir; do
      [ -n "$dir" ] && seed_dirs+=("$dir")
    done <"fuzz/seeds/$short.dirs"
  fi
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536
    -artifact_prefix="$work/$name-" -print_final_stats=1)
  [ -f "fuzz/$short.dict" ] && options+=(-dict="fuzz/$short.dict")
  echo "== fuzz $name for ${seconds}s" >&2
  "$target" "${options[@]}" "${seed_dirs[@]}" 2>"$work/$name.log"
}

# A libFuzzer process uses one core: the targets run side by side, one per core (NET_VANE_FUZZ_JOBS
# overrides), each still for the full time. A target that fails leaves its name in $failures.
parallel=${NET_VANE_FUZZ_JOBS:-$(nproc)}
failures=$(mktemp -d)
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
  (fuzz_one "$target" || touch "$failures/$(basename "$target")") &
done
wait

for target in "${targets[@]}"; do
  name=$(basename "$target")
  grep -E '^stat::number_of_executed_units' "$work/$name.log" | sed "s/^/fuzz: $name /" >&2 || true
done
failed=$(ls "$failures")
rm -rf "$failures"
if [ -n "$failed" ]; then
  for name in $failed; do
    tail -n 60 "$work/$name.log" >&2
    echo "fuzz: $name found a failure" >&2
  done
  exit 1
fi
echo "fuzz: every target ran ${seconds}s without a failure" >&2
