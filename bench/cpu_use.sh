#!/usr/bin/env bash
# CPU use of the real program: ovex-terminal on a virtual display (xvfb-run) against miv-sim on a
# pseudo-terminal published as COM7, started as scripts/run.sh starts them. Measured from the terminal's
# /proc/<pid>/stat (utime + stime, all threads) over a window of wall time:
#   1. idle polling, the simulator as run.sh starts it;
#   2. idle polling, the simulator throttled to the 115200 baud line rate;
#   3. a firmware write (0xA000-0x3FFFF from an Intel HEX file) to the throttled simulator, clicked on the
#      "Write firmware" button and the file typed into the open dialog with xdotool, measured from the
#      Return in the dialog until the progress window hides.
# Each figure is printed on one line beside the floor, a program that only shows a main window and a
# terminal window and runs a 10 ms timer that does nothing (bench/app/idle_floor.cpp), measured the same
# way under the same kind of display, with the display server's own use and the machine's load.
#   bench/cpu_use.sh [seconds]     (measuring window, default 30)
#   OVEX_BUILD        build folder (default build-rel)
#   OVEX_BUILD_TYPE   its build type (default RelWithDebInfo; the goals are for Release)
#   OVEX_SETTLE_SECONDS  how long the terminal polls before an idle window starts (default 0: at once;
#                     its trace pane and the scroll bar beside it are still filling in the first minutes)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
ovex_packages+=(xdotool)
ovex_ensure_packages

seconds=${1:-30}
settle=${OVEX_SETTLE_SECONDS:-0}
build=${OVEX_BUILD:-build-rel}
build_type=${OVEX_BUILD_TYPE:-RelWithDebInfo}
echo "== building the terminal, the simulator and the floor in $build ($build_type)"
cmake -S . -B "$build" -G Ninja -DOVEX_WERROR=ON -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$build" --parallel 2 --target ovex-terminal miv-sim idle_floor >/dev/null

terminal=$build/app/ovex-terminal
simulator=$build/tools/miv_sim/miv-sim
floor_program=$build/bench/app/idle_floor
run_dir=$(mktemp -d "${TMPDIR:-/tmp}/ovex-cpu.XXXXXX")
ports=$run_dir/ports
mkdir -p "$ports"
sim_pid=
xvfb_pid=
terminal_pid=
display_pid=
floor_percent=
ticks_per_second=$(getconf CLK_TCK)

stop_all() {
    # The terminal first: xvfb-run then ends its display server and itself.
    [ -n "$terminal_pid" ] && kill "$terminal_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
    terminal_pid=
    display_pid=
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
    xvfb_pid=
    sim_pid=
}
trap 'stop_all; rm -rf "$run_dir"' EXIT

# wait_for <seconds> <command...>: polls the command every 0.1 s until it succeeds or the time is up.
wait_for() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.1
    done
}

cpu_ticks() { # utime + stime of a process
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

load() { echo "load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"; }

# percent <cpu ticks> <start> <end>: per cent of one core.
percent() {
    awk -v t="$1" -v hz="$ticks_per_second" -v s="$2" -v e="$3" 'BEGIN { printf "%.2f", 100 * t / hz / (e - s) }'
}

# report <cpu ticks> <display ticks> <start> <end> <label>: one line, beside the floor.
report() {
    local floor=""
    [ -n "$floor_percent" ] && floor=", floor $floor_percent %, $(awk -v t="$1" -v hz="$ticks_per_second" \
        -v s="$3" -v e="$4" -v f="$floor_percent" 'BEGIN { printf "%.1f", 100 * t / hz / (e - s) / f }') x the floor"
    awk -v t="$1" -v hz="$ticks_per_second" -v s="$3" -v e="$4" -v l="$5" -v f="$floor" \
        -v d="$(percent "$2" "$3" "$4")" -v load="$(load)" \
        'BEGIN { printf "%-52s %6.2f %% of one core (%.2f s CPU in %.1f s%s; display server %s %%)  %s\n",
                 l, 100 * t / hz / (e - s), t / hz, e - s, f, d, load }'
}

# measure <pid> <label>: CPU of pid, and of the display server, over the window.
measure() {
    local before after start end display_before display_after
    before=$(cpu_ticks "$1")
    display_before=$(cpu_ticks "$display_pid")
    start=$(date +%s.%N)
    sleep "$seconds"
    after=$(cpu_ticks "$1")
    display_after=$(cpu_ticks "$display_pid")
    end=$(date +%s.%N)
    report "$((after - before))" "$((display_after - display_before))" "$start" "$end" "$2"
}

start_simulator() {
    rm -f "$ports/COM7"
    "$simulator" --ports-dir "$ports" --port COM7 "$@" >"$run_dir/miv-sim.log" 2>&1 &
    sim_pid=$!
    wait_for 10 test -e "$ports/COM7" || { echo "miv-sim did not publish COM7" >&2; exit 1; }
}

# start_on_display <program>: runs it on a virtual display of its own, as run.sh runs the terminal; sets
# terminal_pid and display_pid.
start_on_display() {
    local name
    name=$(basename "$1")
    rm -f "$run_dir/display"
    OVEX_PORTS_DIR=$ports QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --auth-file="$run_dir/Xauthority" \
        --server-args="-screen 0 1920x1080x24" \
        sh -c 'echo "$DISPLAY" >"$1"; exec "$2"' sh "$run_dir/display" "$1" >"$run_dir/terminal.log" 2>&1 &
    xvfb_pid=$!
    wait_for 20 pgrep -P "$xvfb_pid" -x "$name" >/dev/null ||
        { echo "no $name:" >&2; cat "$run_dir/terminal.log" >&2; exit 1; }
    terminal_pid=$(pgrep -P "$xvfb_pid" -x "$name")
    display_pid=$(pgrep -P "$xvfb_pid" -x Xvfb)
}

start_terminal() {
    printf '[com]\ncom=COM7\nopen=1\n' >"$terminal.INI"
    start_on_display "$terminal"
    # Connected once the controller has answered signal requests.
    wait_for 30 grep -q -- '-> signals 1' "$run_dir/miv-sim.log" ||
        { echo "the terminal did not poll miv-sim" >&2; exit 1; }
}

write_frames() { grep -c -- '<- P_BOOTLOADER_WRITE' "$run_dir/miv-sim.log" || true; }

echo "== $(load) before"

# The floor first: what the others are read against.
start_on_display "$floor_program"
sleep 3
floor_line=$(measure "$terminal_pid" "floor: two windows and a 10 ms timer doing nothing")
echo "$floor_line"
floor_percent=$(echo "$floor_line" | awk '{ for (i = 1; i < NF; ++i) if ($(i + 1) == "%") { print $i; exit } }')
stop_all

start_simulator --text-every 30
start_terminal
sleep "$settle"
measure "$terminal_pid" "idle polling, simulator as run.sh starts it"
stop_all

start_simulator --text-every 30 --throttle
start_terminal
sleep "$settle"
measure "$terminal_pid" "idle polling, simulator throttled"

# A firmware file for the whole area the button writes.
head -c $((0x36000)) /dev/urandom >"$run_dir/fw.bin"
srec_cat "$run_dir/fw.bin" -binary -offset 0xA000 -o "$run_dir/fw.hex" -intel
DISPLAY=$(cat "$run_dir/display")
export DISPLAY XAUTHORITY=$run_dir/Xauthority
visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
# The main window is the shown one of that name: Qt keeps a hidden 1x1 window of the same name beside it.
main_window=$(xdotool search --onlyvisible --name '^OVEX terminal$' | head -n 1)
[ -n "$main_window" ] || { echo "no main window shown" >&2; exit 1; }
read -r width height < <(xdotool getwindowgeometry "$main_window" |
    awk '/Geometry/ { split($2, g, "x"); print g[1], g[2] }')
# Its designed client area (1216 x 700 under the menu bar, the status bar its last line) sits in a scroll area
# that fits the screen; the screen here has room for all of it, so nothing scrolls and the area ends at the
# window's bottom edge. The button is at 239,118 in it, 105 x 25: clicked at its middle.
client_width=1216
client_height=700
if [ "$width" -lt "$client_width" ] || [ "$height" -le "$client_height" ]; then
    echo "the main window is ${width}x$height, smaller than its client area: the button may be scrolled away" >&2
    exit 1
fi
# The other windows are placed beside it, and may overlap it; without a window manager, raise it.
xdotool windowraise "$main_window"
xdotool mousemove --window "$main_window" $((239 + 105 / 2)) $((height - client_height + 118 + 25 / 2)) click 1
wait_for 10 visible '^Open$' || { echo "no file dialog" >&2; exit 1; }
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Open$' | head -n 1)"
xdotool type --delay 5 "$run_dir/fw.hex"
before=$(cpu_ticks "$terminal_pid")
display_before=$(cpu_ticks "$display_pid")
start=$(date +%s.%N)
xdotool key Return
wait_for 10 visible '^Progress$' || { echo "the firmware write did not start" >&2; exit 1; }
# The whole write: until the progress window hides.
wait_for 600 sh -c '! xdotool search --onlyvisible --name "^Progress$" >/dev/null 2>&1' ||
    { echo "the firmware write did not end" >&2; exit 1; }
after=$(cpu_ticks "$terminal_pid")
display_after=$(cpu_ticks "$display_pid")
end=$(date +%s.%N)
report "$((after - before))" "$((display_after - display_before))" "$start" "$end" \
    "firmware write 0xA000-0x3FFFF, simulator throttled"
echo "   write frames taken by miv-sim: $(write_frames) (864 expected: the window runs to used_end + 0x200, but never past 0x3FFFF)"
stop_all
echo "== $(load) after"
