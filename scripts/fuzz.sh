#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a fixed time, seeded from the real netlists
# and the test fixtures. Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]  (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

work=build/fuzz/runs
mkdir -p "$work"
corpus_dir=../shared/corpus
for target in build/fuzz/fuzz/*_fuzz; do
  name=$(basename "$target")
  seeds="fuzz/seeds/${name%_fuzz}"
  found="$work/$name"
  mkdir -p "$found"
  seed_dirs=("$found")
  [ -d "$seeds" ] && seed_dirs+=("$seeds")
  if [ -f "fuzz/seeds/${name%_fuzz}.from-corpus" ] && [ -d "$corpus_dir" ]; then
    # Small real netlists make good seeds; big ones only slow the fuzzer down.
    corpus_seeds="$work/${name}-corpus-seeds"
    if [ ! -d "$corpus_seeds" ]; then
      mkdir -p "$corpus_seeds"
      find "$corpus_dir" -type f -size -16k \( -name '*.cir' -o -name '*.sp' -o -name '*.lib' -o -name '*.net' -o -name '*.spice' \) \
        | head -n 400 | while read -r f; do cp "$f" "$corpus_seeds/$(echo "$f" | md5sum | cut -c1-16)"; done
    fi
    seed_dirs+=("$corpus_seeds")
  fi
  echo "== fuzz $name for ${seconds}s" >&2
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
    -artifact_prefix="$work/$name-" -print_final_stats=0 "${seed_dirs[@]}" 2>"$work/$name.log" \
    || { tail -n 60 "$work/$name.log" >&2; echo "fuzz: $name found a failure" >&2; exit 1; }
done
echo "fuzz: every target ran ${seconds}s without a failure" >&2
