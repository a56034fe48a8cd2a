#!/usr/bin/env bash
# The tray application end to end on a virtual desktop against a devserver: signs in from the
# terminal, starts the tray, right-clicks its icon, chooses "Start Upload" by keyboard, waits
# for the file to arrive and the upload notice to pass on the bus, then chooses "Exit"; starts
# it again and ends it with SIGTERM; then starts it before the panel, which it docks into late.
#   tray_e2e.sh <vorsel-quibex> <quibex-devserver>
# QUIBEX_SHOT_DIR=<folder> keeps screenshots of the menu and the notice there for a look.
set -euo pipefail
exe=$1
devserver=$2
shots=${QUIBEX_SHOT_DIR:-}
source "$(dirname "$0")/desktop_session.sh"

start_service_and_sign_in
# Without a display the tray says what is missing, points to --headless and fails.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "${client[@]}" >"$work/nodisplay.out" 2>&1 || status=$?
[[ $status -eq 2 ]] || fail "no display: status $status"
grep -q "no display (neither DISPLAY nor WAYLAND_DISPLAY" "$work/nodisplay.out" || fail "no display: no hint"
grep -q -- "--headless" "$work/nodisplay.out" || fail "no display: no pointer to --headless"
[[ -z "$(find "$work" -name 'VorselQuibex.lock')" ]] || fail "no display: lock file left behind"

echo "tray e2e document" >"$inbox/tray-e2e.txt"
touch -d '2 minutes ago' "$inbox/tray-e2e.txt"
start_desktop
dbus-monitor "interface='org.freedesktop.Notifications'" >"$work/bus.log" 2>&1 &
pids+=($!)
start_tray

arrived() { [[ -n "$(ls -A "$work/server/received" 2>/dev/null)" ]]; }
# Waits for the menu to appear (Qt sets its windows' PID), so the keys that follow reach it.
visible_windows() { xdotool search --onlyvisible --pid "$tray_pid" 2>/dev/null | wc -l; }
menu_shown() { [[ "$(visible_windows)" -gt "$windows_before_menu" ]]; }
open_menu() {
    windows_before_menu=$(visible_windows)
    eval "$(xdotool getwindowgeometry --shell "$panel")"
    xdotool mousemove $((X + WIDTH - 8)) $((Y + HEIGHT / 2)) click 3
    wait_for 10 menu_shown || fail "the menu did not open"
    sleep 0.3
}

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

# A logout's SIGTERM or SIGHUP takes the short path: the process ends at once with status 0 and
# the session stays for the next login. The lock file it leaves blocks no later start. Exit
# ended the session on the service, so the user signs in again first.
sign_in
ended=$(grep -c "sessions/deactivate" "$work/server.log")
for sig in TERM HUP; do
    start_tray
    if [[ $sig == TERM ]]; then
        # A second start is answered by the running tray, where the user can see it.
        status=0
        "${client[@]}" >"$work/second.out" 2>&1 || status=$?
        [[ $status -eq 0 ]] || fail "second start: status $status"
        wait_for 10 grep -q '"Vorsel Quibex is already running"' "$work/bus.log" ||
            fail "second start: no notice on the bus"
    fi
    kill -"$sig" "$tray_pid"
    status=0
    wait "$tray_pid" || status=$?
    [[ $status -eq 0 ]] || fail "SIG$sig ended the tray with status $status"
    grep -q "Received signal $(kill -l "$sig"), shutting down..." "$work/tray.out" ||
        fail "no signal line for SIG$sig"
    [[ $(grep -c "sessions/deactivate" "$work/server.log") -eq $ended ]] ||
        fail "SIG$sig ended the session"
    [[ -n "$(find "$work" -name 'VorselQuibex.lock' 2>/dev/null)" ]] ||
        fail "no lock file left after SIG$sig"
done
# A panel that starts after the tray: the tray says once that it waits, keeps running, and its
# icon docks when the panel comes; its menu works there.
kill "$panel_pid"
wait_for 10 sh -c "! xdotool search --class trayer >/dev/null 2>&1" || fail "the panel did not go"
"${client[@]}" >"$work/tray.out" 2>&1 &
tray_pid=$!
pids+=("$tray_pid")
wait_for 30 grep -q "Starting Linux tray app" "$work/tray.out" || fail "tray did not start without a panel"
sleep 3
kill -0 "$tray_pid" 2>/dev/null || fail "the tray ended while no panel was there"
[[ $(grep -c "No system tray is showing yet" "$work/tray.out") -eq 1 ]] ||
    fail "the wait for a panel was not said once"
start_panel
wait_for 15 icon_docked || fail "the icon did not dock in the late panel"
sleep 0.5
open_menu
xdotool key Up Return
expect_clean_exit 20
echo "tray_e2e: passed"
