#!/usr/bin/env bash
# The programs on a real kernel serial driver: a small Linux guest under QEMU (software emulation, no KVM)
# with an FTDI USB adapter that the guest kernel's ftdi_sio binds, its line served by miv-sim here. ovex-flash
# and the terminal's windows run in the guest; the adapter is pulled out and plugged back through QMP. Each
# check is a named test in the output, and the figures (boot time, each command's time beside a
# pseudo-terminal's, the time from a pull to the program's word) are printed at the end and kept in
# <build>/qemu/run/figures.txt.
#   scripts/test_qemu.sh [build folder, default build]
# Bounded by OVEX_QEMU_SECONDS (150 by default). A machine that cannot make or boot the guest is told in one
# line and the script ends 0; a check that fails ends it 1.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

build=${1:-build}
limit=${OVEX_QEMU_SECONDS:-150}

echo "== the real serial driver: an FTDI adapter in a QEMU guest"
if ! ovex_ensure_packages --no-install-recommends "${ovex_qemu_packages[@]}" >/dev/null 2>&1; then
    echo "no guest: the packages ${ovex_qemu_packages[*]} are not installed; the leg is left out"
    exit 0
fi
cmake --build "$build" --parallel "$(nproc)" \
    --target ovex-flash ovex-terminal miv-sim real_driver_tests guest_window_tests >/dev/null
if ! made=$(scripts/qemu_guest.sh "$build"); then
    echo "$made; the leg is left out"
    exit 0
fi
echo "$made"

# The limit covers the guest too: QEMU and miv-sim, started by the test program, stay in the process group
# that timeout ends as a whole.
status=0
OVEX_QEMU_DIR=$PWD/$build/qemu timeout -k 10 "$limit" "$build/tests/qemu/real_driver_tests" || status=$?
case $status in
0) ;;
77) ;;
124 | 137) echo "the real serial driver leg did not end within $limit s"; exit 1 ;;
*) exit 1 ;;
esac
