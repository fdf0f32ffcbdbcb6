#!/usr/bin/env bash
# Installs what is missing, builds Release and runs the solver on the bundled example project.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install_deps.sh"
"$root/scripts/build.sh" "$root/build"
project="$root/examples/pulsating_sphere"
echo "Running solver on $project"
echo "'$project'" | "$root/build/solver"
echo
echo "Results are in $project: output_result.dat, output.log, output_freq_responses.plt, output_tecplot.plt"
