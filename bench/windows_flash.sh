#!/usr/bin/env bash
# ovex-flash's transfers, the Linux build beside the Windows build under Wine, each against a fresh miv-sim:
# a firmware write with its verify (0xA000-0x1A2FE, 260 blocks each way) and a configuration read
# (0x5000-0x8FFF, 64 blocks). Prints for every pass its blocks, time, blocks a second and ticks a block (2 is
# the floor: the receiver takes a frame in two ticks at least), each line with the machine's load.
#   bench/windows_flash.sh [native build folder, default build-release] [cross build folder, default build-win]
# The cross build and its Wine prefix are the Windows leg's (scripts/test_windows.sh); the prefix's COM7 is
# pointed at this bench's simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/wine_prefix.sh

native=${1:-build-release}
cross=${2:-build-win}
for program in "$native/tools/ovex_flash/ovex-flash" "$native/tools/miv_sim/miv-sim" \
    "$cross/tools/ovex_flash/ovex-flash.exe"; do
    [ -x "$program" ] || [ -f "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
done
[ -f "$cross/wine-prefix/system.reg" ] || { echo "no Wine prefix in $cross: run scripts/test_windows.sh" >&2; exit 1; }

work=$(mktemp -d)
sim_pid=
end() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    WINEPREFIX=$PWD/$cross/wine-prefix timeout 30 wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap end EXIT

export WINEPREFIX=$PWD/$cross/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset WINEPATH
ports=$work/ports
mkdir -p "$ports"
ln -sfn "$ports/COM7" "$WINEPREFIX/dosdevices/com7"
# The server's object dumps go to a file, not between the figures.
ovex_wine_server "$work/wineserver.log"
srec_cat -generate 0xA000 0x1A100 -repeat-string "OVEX bench firmware " -o "$work/firmware.hex" -intel

start_simulator() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -f "$ports/COM7"
    "$native/tools/miv_sim/miv-sim" --ports-dir "$ports" --port COM7 --quiet --text-every 0 >"$work/sim.log" 2>&1 &
    sim_pid=$!
    for _ in $(seq 100); do
        [ -e "$ports/COM7" ] && return 0
        sleep 0.1
    done
    echo "miv-sim did not publish COM7" >&2
    return 1
}

# passes <json>: one line per pass, "operation blocks ticks seconds".
passes() {
    grep -o '"operation":"[a-z]*","blocks":[0-9]*,"ticks":[0-9]*,"seconds":[0-9.]*' <<<"$1" |
        sed 's/"operation":"\([a-z]*\)","blocks":\([0-9]*\),"ticks":\([0-9]*\),"seconds":\([0-9.]*\)/\1 \2 \3 \4/'
}

# run <build name> <program...> -- <arguments...>
run() {
    local name=$1 program=()
    shift
    while [ "$1" != "--" ]; do program+=("$1"); shift; done
    shift
    start_simulator
    local json
    json=$(OVEX_PORTS_DIR=$ports timeout 600 "${program[@]}" --port COM7 --json --quiet "$@") || {
        echo "$name ${*}: failed: $json" >&2
        return 1
    }
    local load
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    passes "$json" | while read -r operation blocks ticks seconds; do
        awk -v name="$name" -v op="$operation" -v b="$blocks" -v t="$ticks" -v s="$seconds" -v load="$load" \
            'BEGIN { printf "%-18s %-7s %4d blocks in %7.2f s: %6.1f blocks/s, %5.2f ticks/block  (load %s)\n",
                     name, op, b, s, b / s, t / b, load }'
    done
}

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

echo "ovex-flash against miv-sim, $(nproc) processors"
run "Linux" "$native/tools/ovex_flash/ovex-flash" -- write "$work/firmware.hex"
run "Linux" "$native/tools/ovex_flash/ovex-flash" -- read-config "$work/linux.miv1"
run "Windows under Wine" wine "$cross/tools/ovex_flash/ovex-flash.exe" -- write "$(windows_path "$work/firmware.hex")"
run "Windows under Wine" wine "$cross/tools/ovex_flash/ovex-flash.exe" -- \
    read-config "$(windows_path "$work/windows.miv1")"
