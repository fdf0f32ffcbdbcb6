#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest: the
# build runs CMAKE_BUILD_PARALLEL_LEVEL jobs and CTest CTEST_PARALLEL_LEVEL tests at once
# when they are set, one per core otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install_deps.sh"
"$root/scripts/build.sh" "$root/build"
cd "$root/build"
ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
