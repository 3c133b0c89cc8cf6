#!/usr/bin/env bash
# Installs what is missing and builds. Until the terminal window and the simulated controller exist, this
# builds the core library and its tests and says what the command will start.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
ovex_ensure_packages
ovex_build build
echo
echo "Built the core library in build/. The terminal program and the simulated controller come next;"
echo "then this command starts the simulator on a pseudo-terminal and the terminal connected to it."
