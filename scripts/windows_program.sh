#!/usr/bin/env bash
# The real Windows program under Wine, as a technician gets it: installed into its own folder (the program,
# the Qt libraries, the platform plugin and the compiler's runtime), started under Xvfb with the windows
# platform against the native miv-sim on COM7, its windows saved as screenshots, and its settings file checked
# after it closed. Then the same in a folder named with Czech letters under code page 1250; installed into
# Program Files for users whose profile folders are named with Czech and with Cyrillic letters, with their
# settings, log file and ovex-flash; the zip unpacked into a fresh Wine prefix with nothing else on its path;
# last the installer, silently into Program Files of a fresh prefix, the installed program with its settings in
# the user's folder, and the uninstaller.
#   scripts/windows_program.sh <cross build folder> <native miv-sim>
# Called by scripts/test_windows.sh when Qt for Windows is built.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/wine_prefix.sh

cross=$1
sim=$2
shots=$PWD/$cross/screenshots
ports=$PWD/$cross/wine-program-ports
dist=$PWD/$cross/dist/ovex-terminal
started=$SECONDS
sim_pid=
server_log=${OVEX_WINE_SERVER_LOG:-$PWD/$cross/wineserver.log}

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
unset WINEPATH

stop_simulator() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
        sim_pid=
    fi
}
end_all() {
    stop_simulator
    [ -n "${WINEPREFIX:-}" ] && timeout 30 wineserver -k 2>/dev/null || true
}
trap end_all EXIT

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

start_simulator() {
    mkdir -p "$ports"
    rm -f "$ports/COM7"
    "$sim" --ports-dir "$ports" --port COM7 --quiet >"$ports/sim.log" 2>&1 &
    sim_pid=$!
    for _ in $(seq 100); do
        [ -e "$ports/COM7" ] && return 0
        sleep 0.1
    done
    echo "miv-sim did not publish COM7" >&2
    return 1
}

# make_prefix <prefix>: a Wine prefix whose COM7 is the simulator's line.
make_prefix() {
    export WINEPREFIX=$1
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        timeout 300 wineboot --init >/dev/null 2>&1 || { echo "wineboot failed for $WINEPREFIX" >&2; return 1; }
        timeout 60 wineserver -w || true
    fi
    ovex_wine_fonts
    ln -sfn "$ports/COM7" "$WINEPREFIX/dosdevices/com7"
}

# run_program <program folder> <screenshot name prefix> [environment...]: starts the program as a user would,
# until it has connected and saved its windows, then it closes itself. A folder inside the prefix's drive C:
# is started by its Windows name, as an installed program is.
run_program() {
    local folder=$1 name=$2 program=./ovex-terminal.exe
    shift 2
    case $folder in "$WINEPREFIX/drive_c/"*) program="C:\\${folder#"$WINEPREFIX/drive_c/"}\\ovex-terminal.exe" ;; esac
    program=${program//\//\\}
    mkdir -p "$shots/$name"
    rm -f "$shots/$name"/*.png
    # The program starts a server of its own, whose desktop has the program's display: one left by a
    # command before it (reg, cmd) has none, and the windows platform then never ends.
    timeout 60 wineserver -w || true
    ovex_wine_server "$server_log"
    (cd "$folder" && env "$@" OVEX_SCREENSHOT_DIR="$(windows_path "$shots/$name")" OVEX_SCREENSHOT_SECONDS=60 \
        timeout --kill-after=10 150 xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
        wine "$program") || { echo "ovex-terminal.exe in $folder did not connect (exit $?)" >&2; return 1; }
    for shot in main terminal; do
        [ -s "$shots/$name/$shot.png" ] || { echo "no screenshot $shots/$name/$shot.png" >&2; return 1; }
    done
    echo "-- connected; screenshots in $shots/$name/"
}

# expect_in <file> <text> <what>
expect_in() {
    grep -qF -- "$2" "$1" || { echo "$1 lacks $3:" >&2; cat "$1" >&2; return 1; }
}

# expect_absent <file> <what>
expect_absent() {
    [ ! -e "$1" ] || { echo "$1 is there: $2" >&2; return 1; }
}

# run_flash <folder> <log name> [environment...] -- <arguments...>: ovex-flash.exe from folder, as a
# technician runs it from the console, without --port: the terminal's settings name it.
run_flash() {
    local folder=$1 name=$2 program=./ovex-flash.exe
    shift 2
    local environment=()
    while [ "$1" != "--" ]; do environment+=("$1"); shift; done
    shift
    case $folder in "$WINEPREFIX/drive_c/"*) program="C:\\${folder#"$WINEPREFIX/drive_c/"}\\ovex-flash.exe" ;; esac
    program=${program//\//\\}
    local code=0
    ovex_wine_server "$server_log"
    (cd "$folder" && env "${environment[@]}" timeout --kill-after=10 120 wine "$program" "$@") \
        >"$shots/$name.out" 2>"$shots/$name.err" || code=$?
    echo "-- ovex-flash $*: exit $code"
    [ "$code" -eq 0 ] || { cat "$shots/$name.err" >&2; return 1; }
}

# installed_run <profile name> <screenshot name>: the program installed into Program Files, used by someone
# whose profile folder (C:\users\<name>, Wine takes it from USER) has that name, under code page 1250. The
# settings an earlier version left in LOCALAPPDATA itself move into the user's own folder; they are kept
# across a restart, the log file goes beside them, and ovex-flash finds its port there.
installed_run() {
    local name=$1 tag=$2
    local installed=$WINEPREFIX/drive_c/Program\ Files/OVEX\ terminal
    local profile=$WINEPREFIX/drive_c/users/$name
    local local_data=$profile/AppData/Local
    local own=$local_data/OVEX\ terminal
    local user=(USER="$name" LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8)
    rm -rf "$installed" "$own" "$local_data/ovex-terminal.INI" "$local_data/logs"
    mkdir -p "$installed" "$local_data"
    cp -r "$dist"/. "$installed"/
    rm -f "$installed/ovex-terminal.INI"
    printf '[com]\r\ncom=COM7\r\n[log_win]\r\nlog_file=1\r\n' >"$local_data/ovex-terminal.INI"
    run_program "$installed" "$tag" "${user[@]}"
    expect_absent "$installed/ovex-terminal.INI" "no settings file is made in Program Files"
    expect_absent "$local_data/ovex-terminal.INI" "the old file is moved"
    expect_in "$own/ovex-terminal.INI" "[main_win]" "the window positions written at exit"
    expect_in "$own/ovex-terminal.INI" "com=COM7" "the port it was started with"
    run_program "$installed" "$tag-again" "${user[@]}"
    expect_in "$own/ovex-terminal.INI" "com=COM7" "the port, kept across the restart"
    local log
    log=$own/logs/ovex-$(date +%F)-COM7.log
    [ "$(grep -c ' COM7 === Logging started$' "$log")" -eq 2 ] ||
        { echo "$log lacks a start line per run:" >&2; cat "$log" >&2; return 1; }
    expect_in "$log" " COM7 --> " "the frames received"
    expect_in "$log" " COM7 === Logging stopped" "the stop line"
    srec_cat -generate 0xA000 0xB234 -repeat-string "OVEX firmware for $tag " -o "$profile/firmware $name.hex" -intel
    run_flash "$installed" "$tag-flash" "${user[@]}" -- --json write "C:\\users\\$name\\firmware $name.hex"
    expect_in "$shots/$tag-flash.out" '"port":"COM7"' "the port from the settings file"
    expect_in "$shots/$tag-flash.out" '"result":"ok"' "the firmware written and verified"
    echo "-- settings, log and ovex-flash in $own"
}

echo "== the Windows program, installed into its folder"
rm -rf "$dist"
cmake --install "$cross" --prefix "$dist" >/dev/null
(cd "$dist" && find . -type f | sort | sed 's/^/   /')
start_simulator
make_prefix "$PWD/$cross/wine-prefix"
printf '[com]\r\ncom=COM7\r\n' >"$dist/ovex-terminal.INI"
# The trend window plots a few of the simulator's signals before its picture is taken.
run_program "$dist" program OVEX_TREND_SIGNALS=5,6,1,59,3,61,43,42 OVEX_TREND_SECONDS=20
[ -s "$shots/program/trend.png" ] || { echo "no screenshot $shots/program/trend.png" >&2; exit 1; }
expect_in "$dist/ovex-terminal.INI" "[main_win]" "the window positions written at exit"
expect_in "$dist/ovex-terminal.INI" "com=COM7" "the port it was started with"

echo "== ended by the session's end (wineboot --end-session)"
# The program connected, then the session ends: it answers only once its settings and log are written.
session=$PWD/$cross/session-end/ovex-terminal
rm -rf "$PWD/$cross/session-end"
mkdir -p "$session"
cp -r "$dist"/. "$session"/
printf '[com]\r\ncom=COM7\r\n[log_win]\r\nlog_file=1\r\n' >"$session/ovex-terminal.INI"
timeout 60 wineserver -w || true
(cd "$session" && timeout --kill-after=10 150 xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
    wine ./ovex-terminal.exe >/dev/null 2>&1) &
program_pid=$!
session_log=$session/logs/ovex-$(date +%F)-COM7.log
for _ in $(seq 600); do
    grep -qF " COM7 --> " "$session_log" 2>/dev/null && break
    sleep 0.1
done
expect_in "$session_log" " COM7 --> " "frames from the controller before the session ends"
timeout 60 wineboot --end-session
wait "$program_pid" || true
expect_in "$session/ovex-terminal.INI" "[main_win]" "the settings written at the session's end"
expect_in "$session_log" "The system asks the program to end" "the session's end, in the log"
expect_in "$session_log" " COM7 === Logging stopped" "the log's stop line"
echo "-- settings and log written at the session's end"

echo "== in a folder named with Czech letters, code page 1250"
czech=$PWD/$cross/Jiří/ovex-terminal
rm -rf "$PWD/$cross/Jiří"
mkdir -p "$czech"
cp -r "$dist"/. "$czech"/
# "Jiří" in code page 1250, as the program reads and writes it.
printf '[com]\r\ncom=COM7\r\n[extra]\r\nname=Ji\370\355\r\n' >"$czech/ovex-terminal.INI"
run_program "$czech" czech LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8
expect_in "$czech/ovex-terminal.INI" "[main_win]" "the window positions written at exit"
expect_in "$czech/ovex-terminal.INI" "com=COM7" "the port it was started with"
expect_in "$czech/ovex-terminal.INI" "$(printf 'name=Ji\370\355')" "the Czech name, byte for byte"
run_flash "$czech" czech-flash LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8 -- signals --csv
expect_in "$shots/czech-flash.out" "number,name,value,state" "the signals of the port named beside it"

echo "== installed in Program Files, a user profile with Czech letters, code page 1250"
installed_run "Příliš žluťoučký kůň" profile-czech
echo "== installed in Program Files, a user profile with letters that code page 1250 lacks"
installed_run "Тест" profile-cyrillic

echo "== the zip, unpacked into a fresh Wine prefix"
stop_simulator
timeout 30 wineserver -k 2>/dev/null || true
(cd "$cross" && cpack -G ZIP >/dev/null)
zip=$(realpath "$(ls "$cross"/ovex-terminal-*-windows-x64.zip | head -n 1)")
echo "-- $zip: $(stat -c %s "$zip") bytes"
unpacked=$PWD/$cross/zip-run/ovex-terminal
rm -rf "$PWD/$cross/zip-run" "$PWD/$cross/fresh-prefix"
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
start_simulator
make_prefix "$PWD/$cross/fresh-prefix"
printf '[com]\r\ncom=COM7\r\n' >"$unpacked/ovex-terminal.INI"
run_program "$unpacked" zip

echo "== the installer: silent install into Program Files of a fresh Wine prefix, the program, silent uninstall"
stop_simulator
timeout 30 wineserver -k 2>/dev/null || true
cmake --build "$cross" --target windows-installer >/dev/null
setup=$(realpath "$(ls "$cross"/ovex-terminal-*-setup.exe | head -n 1)")
version=$(basename "$setup" | sed 's/^ovex-terminal-\(.*\)-setup\.exe$/\1/')
echo "-- $setup: $(stat -c %s "$setup") bytes"
rm -rf "$PWD/$cross/install-prefix"
start_simulator
make_prefix "$PWD/$cross/install-prefix"
ovex_wine_server "$server_log"
timeout --kill-after=10 300 wine "$setup" /S || { echo "the silent install failed" >&2; exit 1; }
timeout 120 wineserver -w || true
installed="$WINEPREFIX/drive_c/Program Files/OVEX terminal"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/OVEX terminal"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\OVEX terminal'
for file in ovex-terminal.exe ovex-flash.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6PrintSupport.dll \
    platforms/qwindows.dll libstdc++-6.dll uninstall.exe; do
    [ -f "$installed/$file" ] || { echo "not installed: $installed/$file" >&2; exit 1; }
done
(cd "$installed" && find . -type f | sort | sed 's/^/   /')
for entry in "OVEX terminal.lnk" "ovex-flash command prompt.lnk" "Uninstall OVEX terminal.lnk"; do
    [ -f "$menu/$entry" ] || { echo "no Start-menu entry $menu/$entry" >&2; exit 1; }
done
wine reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | grep -q "$version" ||
    { echo "the uninstaller is not listed among the programs ($uninstall_key)" >&2; exit 1; }
wine reg query "$uninstall_key" /v UninstallString 2>/dev/null | grep -qF 'OVEX terminal\uninstall.exe' ||
    { echo "the programs list names no uninstaller" >&2; exit 1; }

# The user's own settings: Program Files is no place for them, and an installed copy never writes there.
local_app=$(winepath -u "$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')")
user_folder="$local_app/OVEX terminal"
mkdir -p "$user_folder"
printf '[com]\r\ncom=COM7\r\n[log_win]\r\nlog_file=1\r\n' >"$user_folder/ovex-terminal.INI"
run_program "$installed" installed
expect_in "$user_folder/ovex-terminal.INI" "[main_win]" "the window positions written at exit"
if [ -e "$installed/ovex-terminal.INI" ]; then
    echo "the installed program made a settings file in Program Files: $installed/ovex-terminal.INI" >&2
    exit 1
fi
logs=("$user_folder"/logs/*)
[ -s "${logs[0]}" ] || { echo "no log file in $user_folder/logs" >&2; exit 1; }
echo "-- settings in $user_folder, log ${logs[0]##*/}"
# ovex-flash, installed beside it, finds the port in the same settings file.
ovex_wine_server "$server_log"
(cd "$installed" && timeout --kill-after=10 120 wine ./ovex-flash.exe --json signals) >"$ports/flash.json" ||
    { echo "the installed ovex-flash.exe failed:" >&2; cat "$ports/flash.json" >&2; exit 1; }
expect_in "$ports/flash.json" '"port":"COM7"' "the port from the user's settings"
expect_in "$ports/flash.json" '"result":"ok"' "the signals read"

stop_simulator
timeout 30 wineserver -k 2>/dev/null || true
ovex_wine_server "$server_log"
timeout --kill-after=10 300 wine "$installed/uninstall.exe" /S || { echo "the silent uninstall failed" >&2; exit 1; }
# The uninstaller runs on from a copy of itself; the server is idle once it has ended.
timeout 120 wineserver -w || true
if [ -e "$installed" ]; then
    echo "left in Program Files after the uninstall:" >&2
    find "$installed" >&2
    exit 1
fi
[ ! -e "$menu" ] || { echo "the Start-menu entries are left: $menu" >&2; exit 1; }
if wine reg query "$uninstall_key" >/dev/null 2>&1; then
    echo "the programs list still names OVEX terminal" >&2
    exit 1
fi
expect_in "$user_folder/ovex-terminal.INI" "[main_win]" "the user's settings, kept"
[ -s "${logs[0]}" ] || { echo "the uninstall removed the user's log ${logs[0]}" >&2; exit 1; }
echo "-- uninstalled; the user's settings and logs are kept"
echo "-- the Windows program: $((SECONDS - started)) s"
