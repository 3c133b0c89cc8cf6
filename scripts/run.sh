#!/usr/bin/env bash
# Installs what is missing, builds, and starts the simulated controller on a pseudo-terminal published as COM7
# in a private ports folder, with the terminal connected to it.
#
# The simulated controller runs its small heating plant (--dynamics), so the signals move as in a boiler room.
# With a display the windows stay open until the main window is closed. Without one the terminal runs on a
# virtual display until the link is up and frames are traced, lets the trend window plot a few of the plant's
# signals for OVEX_TREND_SECONDS (default 20), saves screenshots of its main, terminal and trend windows and the
# run's service report (report.pdf, report.html, its first page as report.png) into build/screenshots/ and
# ends; the exit code tells whether that worked.
#   OVEX_RUN_SECONDS   how long the headless run may take to connect (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

ovex_ensure_packages

echo "== building the terminal and the simulated controller"
cmake -S . -B build -G Ninja -DOVEX_WERROR=ON >/dev/null
cmake --build build --parallel "$(nproc)" --target ovex-terminal miv-sim

terminal=build/app/ovex-terminal
simulator=build/tools/miv_sim/miv-sim
settings=$terminal.INI
run_dir=$(mktemp -d "${TMPDIR:-/tmp}/ovex-run.XXXXXX")
ports=$run_dir/ports
mkdir -p "$ports"
sim_pid=

kill_simulator() {
    if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
        kill "$sim_pid" 2>/dev/null || true
        # It removes COM7 and ends at once; do not wait for ever if it does not.
        for _ in $(seq 50); do
            kill -0 "$sim_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$sim_pid" 2>/dev/null || true
    fi
    sim_pid=
}
stop_simulator() {
    kill_simulator
    rm -rf "$run_dir"
}
trap stop_simulator EXIT

# start_simulator LOG [options...]: the simulated controller published as COM7, waited for.
start_simulator() {
    local log=$1
    shift
    "$simulator" --ports-dir "$ports" --port COM7 "$@" >"$log" 2>&1 &
    sim_pid=$!
    for _ in $(seq 100); do
        [ -e "$ports/COM7" ] && break
        kill -0 "$sim_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -e "$ports/COM7" ]; then
        echo "The simulated controller did not publish COM7:" >&2
        cat "$log" >&2
        exit 1
    fi
}

echo "== starting the simulated controller as COM7 (log: $run_dir/miv-sim.log)"
start_simulator "$run_dir/miv-sim.log" --dynamics

# The terminal opens the port its settings name; a first run gets COM7, an existing file is left as it is.
if [ ! -e "$settings" ]; then
    printf '[com]\ncom=COM7\nopen=1\n' >"$settings"
    echo "== settings file $settings made, naming COM7"
fi

export OVEX_PORTS_DIR=$ports
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "== starting the terminal; close its main window to end"
    "$terminal"
    exit 0
fi

shots=build/screenshots
seconds=${OVEX_RUN_SECONDS:-30}
trend_seconds=${OVEX_TREND_SECONDS:-20}
# Boiler flow and return, zone 1 flow and its set point, outdoor; the burner and the zone 1 mixing servo.
trend_signals=5,6,1,59,3,61,43,42
rm -f "$shots"/main.png "$shots"/terminal.png "$shots"/trend.png "$shots"/stale.png "$shots"/stale-terminal.png \
    "$shots"/report.pdf "$shots"/report.html "$shots"/report.png
echo "== no display: running the terminal on a virtual display for at most $((seconds + trend_seconds)) s"
status=0
OVEX_SCREENSHOT_DIR=$shots OVEX_SCREENSHOT_SECONDS=$seconds QT_QPA_PLATFORM=xcb \
    OVEX_TREND_SIGNALS=$trend_signals OVEX_TREND_SECONDS=$trend_seconds \
    timeout --kill-after=5 $((seconds + trend_seconds + 30)) \
    xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" "$terminal" || status=$?
if [ "$status" -ne 0 ]; then
    echo "The terminal did not connect to the simulated controller (exit $status). Simulator log:" >&2
    tail -n 20 "$run_dir/miv-sim.log" >&2
    exit 1
fi
for shot in main terminal trend; do
    if [ ! -s "$shots/$shot.png" ]; then
        echo "No screenshot $shots/$shot.png" >&2
        exit 1
    fi
done
echo "== the terminal connected to the simulated controller; frames it saw:"
head -n 8 "$run_dir/miv-sim.log"
echo "== screenshots: $shots/main.png $shots/terminal.png $shots/trend.png"
# The report's first page as a picture, so that it can be looked at without a PDF viewer.
if [ ! -s "$shots/report.pdf" ] || [ ! -s "$shots/report.html" ]; then
    echo "No service report $shots/report.pdf and report.html" >&2
    exit 1
fi
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$shots/report.pdf" "$shots/report"
echo "== service report: $shots/report.pdf $shots/report.html, its first page $shots/report.png"

# Once more with a controller whose line hangs up a few seconds in, as an adapter pulled out: the values left
# on screen are marked as old and the status bar says why the port stays shut.
kill_simulator
start_simulator "$run_dir/miv-sim-stale.log" --dynamics --hang-up-after 8
echo "== the controller's line hangs up 8 s after its start: $shots/stale.png $shots/stale-terminal.png"
status=0
OVEX_SCREENSHOT_DIR=$shots OVEX_SCREENSHOT_SECONDS=$seconds OVEX_SCREENSHOT_STALE=1 QT_QPA_PLATFORM=xcb \
    timeout --kill-after=5 $((seconds + 30)) \
    xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" "$terminal" || status=$?
if [ "$status" -ne 0 ] || [ ! -s "$shots/stale.png" ]; then
    echo "The terminal did not show the old values and the port's reason (exit $status)." >&2
    exit 1
fi
