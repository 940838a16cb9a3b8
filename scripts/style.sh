#!/usr/bin/env bash
# Checks the style that .clang-format and .clang-tidy hold:
#   scripts/style.sh format   every C and C++ file of ours is formatted as clang-format-14 writes it
#   scripts/style.sh names    the naming rules of .clang-tidy (constants UPPER_CASE, enumerators
#                             PascalCase) over the libraries' and the server's sources, read from
#                             the sanitizer build's compile_commands.json (build it first:
#                             clang-tidy reads that clang build's precompiled headers)
#   scripts/style.sh          both
#   scripts/style.sh reformat rewrites every file as clang-format-14 writes it
# The grammar's tables (grammar/src/parser.c) keep the layout of the generator's output.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${STYLE_JOBS:-$(nproc)}

our_sources() {
  git ls-files -z '*.c' '*.h' '*.cpp' '*.hpp' ':!:grammar/src/parser.c'
}

check_format() {
  echo "== style: formatting" >&2
  our_sources | xargs -0 -n 16 -P "$jobs" clang-format-14 --dry-run --Werror
}

check_names() {
  echo "== style: names" >&2
  local commands=build/sanitize/compile_commands.json
  if [ ! -f "$commands" ]; then
    echo "style: $commands not found; build with: cmake --preset sanitize && cmake --build --preset sanitize" >&2
    return 1
  fi
  local tidy_dir=build/sanitize
  local log
  log=$(mktemp)
  if ! run-clang-tidy-14 -quiet -clang-tidy-binary clang-tidy-14 -p "$tidy_dir" -j "$jobs" \
    "$PWD/(net-vane|spice-parser|spice-reference)/src/" >"$log" 2>&1; then
    grep -E 'error:|warning:' -A3 "$log" >&2 || cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

case "${1:-all}" in
  format) check_format ;;
  names) check_names ;;
  all) check_format && check_names ;;
  reformat) our_sources | xargs -0 -n 16 -P "$jobs" clang-format-14 -i ;;
  *)
    echo "usage: scripts/style.sh [format|names|reformat]" >&2
    exit 2
    ;;
esac
