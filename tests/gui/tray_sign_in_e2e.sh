#!/usr/bin/env bash
# The tray and its sign-in window end to end: the tray starts signed out against a reachable
# devserver (which approves nothing by itself), launches the web sign-in window as its child,
# the address is typed and the activation approved through the control API; once the window
# is closed the tray reloads, validates and shows the "Signed in" notice, and "Exit" ends it.
#   tray_sign_in_e2e.sh <vorsel-quibex> <quibex-devserver> [<web window module>]
# Exits 77 (skipped) when the web window module was not built.
set -euo pipefail
exe=$1
devserver=$2
module=${3:-}
shots=${QUIBEX_SHOT_DIR:-}
if [[ -z "$module" || ! -f "$module" ]]; then
    echo "the web window module is not built here: skipped"
    exit 77
fi
unset QUIBEX_CLASSIC_DIALOGS QTWEBENGINE_CHROMIUM_FLAGS
source "$(dirname "$0")/desktop_session.sh"

"$devserver" --port 0 --data "$work/server" >"$work/server.out" 2>"$work/server.log" &
pids+=($!)
wait_for 10 grep -q '^listening on ' "$work/server.out" || fail "devserver did not start"
url=$(sed -n 's/^listening on //p' "$work/server.out" | head -n1)
cat >"$work/core/config_dev.ini" <<INI
[DIRECTORIES]
base_dir = $root

[SETTINGS]
upload_url = $url/uploadservicetest
auth_reprompt_interval = never
INI
: >"$work/core/config.ini"
mkdir -p "$inbox"
token_file="$XDG_CONFIG_HOME/Vorsel Quibex/token"

start_desktop
dbus-monitor "interface='org.freedesktop.Notifications'" >"$work/bus.log" 2>&1 &
pids+=($!)
start_tray
wait_for 10 grep -q "Startup auth invalid - launching subprocess dialog fallback" "$work/tray.out" ||
    fail "the tray did not launch the sign-in window"

sign_in_child() { pgrep -P "$tray_pid" -f -- "--auth-mode" | head -n1; }
has_child() { [[ -n "$(sign_in_child)" ]]; }
wait_for 20 has_child || fail "no sign-in child process"
child=$(sign_in_child)
child_window() { xdotool search --onlyvisible --pid "$child" 2>/dev/null | head -n1; }
has_window() { [[ -n "$(child_window)" ]]; }
wait_for 30 has_window || fail "the sign-in window did not appear"
win=$(child_window)
requested() { curl -s "$url/__control/activations" | grep -q '"tray.user@example.org"'; }
for attempt in 1 2 3 4 5 6; do
    sleep 1
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool key --window "$win" ctrl+a BackSpace
    xdotool type --delay 20 "tray.user@example.org"
    xdotool key Return
    wait_for 4 requested && break
done
requested || fail "typing the address and Return did not request a link"
guid=$(curl -s "$url/__control/activations" | sed -n 's/.*"guid": *"\([^"]*\)".*/\1/p' | head -n1)
curl -s -X POST -H 'Content-Type: application/json' -d "{\"guid\": \"$guid\"}" \
    "$url/__control/approve" >/dev/null || fail "approval failed"
token_stored() { [[ -s "$token_file" ]]; }
wait_for 20 token_stored || fail "no token stored"
sleep 0.7
shot tray-sign-in-success
# Escape on the success screen closes the window and keeps the outcome.
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key Escape
wait_for 15 bash -c "! kill -0 $child 2>/dev/null" || fail "the sign-in window did not close"
wait_for 20 grep -q "Auth subprocess finished. Token valid: True" "$work/tray.out" ||
    fail "the tray did not validate the new token"
wait_for 20 grep -q '"Signed in"' "$work/bus.log" || fail "no 'Signed in' notice on the bus"
shot tray-signed-in-notice

# A quiet terminal: neither the web engine's reports nor the service's debug lines, while the
# log file keeps what happened.
! grep -q "qt\.webenginecontext\|GL Type:\|DEBUG: profileTimeStamp\|ERROR:" "$work/tray.out" ||
    fail "toolkit or debug output on the terminal: $(grep -m3 "qt\.\|GL Type:\|DEBUG:\|ERROR:" "$work/tray.out")"
grep -q "profileTimeStamp changed from" "$XDG_CONFIG_HOME/Vorsel Quibex/logs/"*.log ||
    fail "the log lost the profile time stamp change"

open_menu
xdotool key Up Return
expect_clean_exit 20
echo "tray_sign_in_e2e: passed"
