#!/usr/bin/env bash
# The Windows build under Wine: installs mingw-w64 and Wine when missing, cross-builds the core, the
# simulator's engine and their tests as Windows programs (build-win), and runs them in a private Wine prefix
# where COM7 is a pseudo-terminal served by the native miv-sim. Prints how long the leg took.
# When Qt for Windows has been built (scripts/build_qt_windows.sh), the program and its window tests are built
# and run too, and scripts/windows_program.sh then runs the real ovex-terminal.exe and its zip.
#   scripts/test_windows.sh [native build folder, default build]
# The native folder provides miv-sim; it is built there when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/wine_prefix.sh

native=${1:-build}
cross=build-win
started=$SECONDS

echo "== Windows build under Wine"
ovex_ensure_packages --no-install-recommends "${ovex_windows_packages[@]}"

[ -x "$native/tools/miv_sim/miv-sim" ] || {
    cmake -S . -B "$native" -G Ninja -DOVEX_WERROR=ON >/dev/null
    cmake --build "$native" --parallel "$(ovex_jobs)" --target miv-sim
}
sim=$(realpath "$native/tools/miv_sim/miv-sim")

qt_windows=${OVEX_QT_WINDOWS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ovex/qt6-windows-6.4.2}
ui_options=(-DOVEX_BUILD_UI=OFF)
if [ -f "$qt_windows/.ovex-complete" ]; then
    echo "-- Qt for Windows in $qt_windows: the program and its window tests are built and run too"
    ui_options=(-DOVEX_BUILD_UI=ON -DOVEX_QT_WINDOWS_DIR="$qt_windows" -DQT_HOST_PATH=/usr
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
else
    echo "-- Qt for Windows is not built: the Windows program, its window tests and its installer are skipped" \
        "(scripts/build_qt_windows.sh builds it once, about 35 minutes on 2 cores)"
fi

# No debug information: it makes the cross build's objects several times larger and slower to link.
cmake -S . -B "$cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DOVEX_WERROR=ON -DOVEX_BUILD_BENCH=OFF "${ui_options[@]}" >/dev/null
cmake --build "$cross" --parallel "$(ovex_jobs)"
echo "-- cross build done after $((SECONDS - started)) s"

export WINEPREFIX=$PWD/$cross/wine-prefix
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and Wine would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
ports=$PWD/$cross/wine-ports
export OVEX_WINE_SIM=$sim
export OVEX_WINE_PORTS_DIR=$ports
# Qt's libraries and the compiler's runtime they need, for the window tests.
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
export WINEPATH="Z:${qt_windows//\//\\}\\bin;Z:${runtime//\//\\};Z:\\usr\\x86_64-w64-mingw32\\lib"

cleanup() {
    # The last simulator a test started, should the test have died before ending it.
    if [ -f "$ports/sim.pid" ]; then
        pid=$(cat "$ports/sim.pid")
        if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "miv-sim" ]; then
            kill "$pid" 2>/dev/null || true
        fi
    fi
    timeout 30 wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 300 wineboot --init >/dev/null 2>&1 || {
        echo "wineboot could not make the Wine prefix $WINEPREFIX" >&2
        exit 1
    }
fi
timeout 60 wineserver -w || true
# One server for the whole run: one that ends between two test programs can drop the next one's connection.
# Its messages go to a file (ovex_wine_server).
server_log=$PWD/$cross/wineserver.log
: >"$server_log"
wineserver -p 2>>"$server_log" || true
# The faces Windows has: the window tests measure text with them and the screenshots show them.
ovex_wine_fonts
# Wine names Unix files in the Unix locale's encoding: the Czech code page runs need that locale to exist, or
# a folder such as "Jiří" cannot be reached at all.
if ! locale -a 2>/dev/null | grep -qix 'cs_CZ.utf8'; then
    ovex_ensure_packages --no-install-recommends locales
    sed -i 's/^# *cs_CZ.UTF-8 UTF-8/cs_CZ.UTF-8 UTF-8/' /etc/locale.gen
    locale-gen >/dev/null
fi
mkdir -p "$ports"
# A firmware file made by srec_cat, for the program's firmware write and verify.
srec_cat -generate 0xA000 0xD123 -repeat-string "OVEX firmware under Wine " -o "$ports/firmware.hex" -intel
export OVEX_WINE_FIRMWARE=$ports/firmware.hex
# COM7 is whatever pseudo-terminal the running simulator has published as COM7 in the ports folder.
ln -sfn "$ports/COM7" "$WINEPREFIX/dosdevices/com7"
echo "-- Wine prefix ready after $((SECONDS - started)) s"

# Bounded twice over: each test program, and the whole run, should Wine itself stop answering.
timeout --kill-after=10 900 ctest --test-dir "$cross" -L win -LE own_server --output-on-failure --timeout 240 \
    --parallel "$(ovex_jobs)"
# Tests that need a Wine server of their own, started by their first program, one after the other: the desktop
# of the one above has no display, where the windows platform never shows a window.
for test in $(ctest --test-dir "$cross" -N -L own_server | sed -n 's/^ *Test *#[0-9]*: //p'); do
    cleanup
    timeout 30 wineserver -w 2>/dev/null || true
    ovex_wine_server "$server_log"
    timeout --kill-after=10 300 ctest --test-dir "$cross" -R "^$test\$" --output-on-failure --timeout 240
done
echo "-- Windows tests under Wine done after $((SECONDS - started)) s"
if [ -f "$qt_windows/.ovex-complete" ]; then
    cleanup
    OVEX_WINE_SERVER_LOG=$server_log scripts/windows_program.sh "$cross" "$sim"
fi
echo "-- Windows build under Wine: $((SECONDS - started)) s, $(ovex_jobs) jobs; the Wine servers' messages in $server_log"
