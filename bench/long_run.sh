#!/usr/bin/env bash
# The long run: the terminal's main window polling the simulated controller with the frame trace on, for
# 200,000 received frames, ticks driven as fast as the replies come. Prints a line of figures every 20,000
# frames (tick p50/p99, VmRSS/VmHWM, CPU) and the goals at the end; exits 2 when a goal is missed.
# Not part of the test suite; takes tens of minutes.
#   bench/long_run.sh [frames [step]]
#   OVEX_BUILD   build folder (default build-rel, configured RelWithDebInfo)
#   OVEX_BENCH_LOG_FILE=1   the terminal window logs to file as well
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
ovex_ensure_packages

build=${OVEX_BUILD:-build-rel}
echo "== building long_run_bench in $build"
cmake -S . -B "$build" -G Ninja -DOVEX_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel 2 --target long_run_bench >/dev/null
echo "== load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
QT_QPA_PLATFORM=offscreen "$build/bench/app/long_run_bench" "$@"
