#!/bin/sh
# Runs a window test program on a virtual X display of its own with a window manager (openbox), where
# windows get frames and focus and popups are windows of their own, as on a technician's desktop.
# The test itself waits for the manager to frame its first window.
set -eu
exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
    sh -c 'openbox --sm-disable >/dev/null 2>&1 & manager=$!; status=0; "$@" || status=$?; kill $manager; exit $status' \
    under_window_manager "$@"
