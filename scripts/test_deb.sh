#!/usr/bin/env bash
# Tries the Linux packages on this machine (as root): builds them, installs them, starts the installed
# terminal on a virtual display against the installed miv-sim, both as an ordinary user (nobody) whose
# settings live in a private home, saves the terminal's screenshots, and removes the packages again.
#   scripts/test_deb.sh [build folder, default build]
# Screenshots: <build>/screenshots/deb-main.png and deb-terminal.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
user=nobody

echo "== building the packages"
cmake --build "$build" --target ovex-terminal miv-sim
rm -f "$build"/ovex-terminal_*.deb "$build"/miv-sim_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
terminal_deb=$(ls "$build"/ovex-terminal_*.deb)
sim_deb=$(ls "$build"/miv-sim_*.deb)
dpkg-deb --field "$terminal_deb" Package Version Depends Recommends Suggests Installed-Size

run=$(mktemp -d "${TMPDIR:-/tmp}/ovex-deb.XXXXXX")
sim_pid=
finish() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    apt-get remove -y -qq ovex-terminal miv-sim >/dev/null 2>&1 || true
    rm -rf "$run"
}
trap finish EXIT

echo "== installing $terminal_deb $sim_deb"
apt-get install -y -qq "./$terminal_deb" "./$sim_deb" >/dev/null
for file in /usr/bin/ovex-terminal /usr/bin/miv-sim /usr/share/applications/ovex-terminal.desktop \
    /usr/share/icons/hicolor/256x256/apps/ovex-terminal.png; do
    [ -e "$file" ] || { echo "not installed: $file" >&2; exit 1; }
done

home=$run/home
ports=$run/ports
shots=$run/shots
mkdir -p "$home/.config" "$ports" "$shots"
# The installed program's folder never takes a settings file; the user's own one names the port. It lies
# where earlier versions kept it, and moves into the program's own folder at the start.
printf '[com]\ncom=COM7\nopen=1\n' >"$home/.config/ovex-terminal.INI"
chmod 755 "$run"
chown -R "$user" "$home" "$ports" "$shots"

echo "== starting the installed miv-sim as $user"
runuser -u "$user" -- env HOME="$home" miv-sim --ports-dir "$ports" --port COM7 --quiet >"$run/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
    [ -e "$ports/COM7" ] && break
    sleep 0.1
done
[ -e "$ports/COM7" ] || { cat "$run/sim.log" >&2; exit 1; }

echo "== starting the installed terminal as $user on a virtual display"
status=0
runuser -u "$user" -- env HOME="$home" TMPDIR="$home" OVEX_PORTS_DIR="$ports" OVEX_SCREENSHOT_DIR="$shots" \
    OVEX_SCREENSHOT_SECONDS=30 QT_QPA_PLATFORM=xcb \
    timeout --kill-after=5 60 xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
    /usr/bin/ovex-terminal || status=$?
[ "$status" -eq 0 ] || { echo "the installed terminal did not connect (exit $status)" >&2; exit 1; }
mkdir -p "$build/screenshots"
for shot in main terminal; do
    [ -s "$shots/$shot.png" ] || { echo "no screenshot $shot" >&2; exit 1; }
    cp "$shots/$shot.png" "$build/screenshots/deb-$shot.png"
done
if [ -e /usr/bin/ovex-terminal.INI ]; then
    echo "a settings file was written beside the installed program" >&2
    exit 1
fi
[ ! -e "$home/.config/ovex-terminal.INI" ] || { echo "the old settings file was not moved" >&2; exit 1; }
grep -qi '^com=COM7' "$home/.config/ovex-terminal/ovex-terminal.INI" ||
    { echo "the user's settings file lost its port" >&2; exit 1; }

echo "== removing the packages"
apt-get remove -y -qq ovex-terminal miv-sim >/dev/null
[ ! -e /usr/bin/ovex-terminal ] && [ ! -e /usr/bin/miv-sim ] || { echo "not removed" >&2; exit 1; }
echo "== the installed terminal connected to the installed miv-sim; screenshots:" \
    "$build/screenshots/deb-main.png $build/screenshots/deb-terminal.png"
