#!/usr/bin/env bash
# Installs what is missing and builds. The terminal window and the simulated controller are not built yet;
# until they are, this builds the core and lists the serial ports the terminal would offer.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
ovex_ensure_packages
ovex_build build
echo
echo "Built the core library in build/. The terminal program and the simulated controller come next;"
echo "then this command starts the simulator on a pseudo-terminal and the terminal connected to it."
if [ -x build/tools/ovex-ports ]; then
    build/tools/ovex-ports
fi
