#!/usr/bin/env bash
# The tray application end to end on a virtual desktop against a devserver: signs in from the
# terminal, starts the tray, right-clicks its icon, chooses "Start Upload" by keyboard, waits
# for the file to arrive and the upload notice to pass on the bus, then chooses "Exit".
#   tray_e2e.sh <vorsel-quibex> <quibex-devserver>
# QUIBEX_SHOT_DIR=<folder> keeps screenshots of the menu and the notice there for a look.
set -euo pipefail
exe=$1
devserver=$2
shots=${QUIBEX_SHOT_DIR:-}
source "$(dirname "$0")/desktop_session.sh"

start_service_and_sign_in
echo "tray e2e document" >"$inbox/tray-e2e.txt"
touch -d '2 minutes ago' "$inbox/tray-e2e.txt"
start_desktop
dbus-monitor "interface='org.freedesktop.Notifications'" >"$work/bus.log" 2>&1 &
pids+=($!)
start_tray

arrived() { [[ -n "$(ls -A "$work/server/received" 2>/dev/null)" ]]; }

open_menu
shot menu-signed-in
xdotool key Down Return
wait_for 30 arrived || fail "the dropped file did not reach the service"
wait_for 20 grep -q '"Upload complete"' "$work/bus.log" || fail "no upload-complete notice on the bus"
grep -q '"Vorsel Quibex"' "$work/bus.log" || fail "notice without the app name"
shot notice

open_menu
xdotool key Up Return
expect_clean_exit 20
echo "tray_e2e: passed"
