#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail
# Its own output, and apt's, goes to standard error: a caller's standard output (the formatted
# netlist of scripts/run-example.sh, say) gets nothing from it.
exec 1>&2

packages=(
  build-essential cmake ninja-build pkg-config python3
  libtree-sitter-dev nlohmann-json3-dev libcli11-dev liburiparser-dev libasio-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev lld clang-format-14 clang-tidy-14
  ngspice neovim emacs-nox elpa-eglot time
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
