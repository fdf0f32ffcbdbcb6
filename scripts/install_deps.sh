#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; packages already present are
# skipped. Python 3 runs the sphere script's test, which CTest leaves out without it.
set -euo pipefail
packages=(g++ cmake ninja-build libgtest-dev libopenblas64-openmp-dev python3)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
