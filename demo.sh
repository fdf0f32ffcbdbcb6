#!/usr/bin/env bash
# Installs what is missing, builds the three programs (Release) and runs the solver on the
# bundled example project. The build runs CMAKE_BUILD_PARALLEL_LEVEL jobs when that is
# set, one per core otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install_deps.sh"
# Only the three programs: the test programs take most of a full build's time.
"$root/scripts/build.sh" "$root/build" solver ansys_translator nastran_translator
project="$root/examples/pulsating_sphere"
echo "Running solver on $project"
echo "'$project'" | "$root/build/solver"
echo
echo "Results are in $project: output_result.dat, output.log, output_freq_responses.plt, output_tecplot.plt"
