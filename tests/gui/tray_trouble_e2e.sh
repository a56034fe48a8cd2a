#!/usr/bin/env bash
# The tray when something goes wrong, on a StatusNotifierItem host with a notification daemon,
# against a devserver. The menu is read and clicked over com.canonical.dbusmenu as a host does
# it; the notices are read off the bus.
#   1. After "Refresh App" or "Start Upload" with the token check stalled, and after "Start
#      Upload" with the notification daemon paused, the menu answers within a second.
#   2. The notice the paused daemon did not take is shown once the daemon is back.
#   3. "Exit" with the session end stalled ends the process within its own short bound, with 0.
#   4. A token the service no longer knows, found by a timed cycle: within that cycle the menu
#      offers "Sign In" and a notice asks to sign in again; the dropped file waits.
#   tray_trouble_e2e.sh <vorsel-quibex> <quibex-devserver>
set -euo pipefail
exe=$1
devserver=$2
for tool in status-notifier-watcher gtk-sni-tray-standalone gdbus dbus-monitor dunst; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/setup.sh installs it" >&2; exit 1; }
done
# A sign-in window may open when the token is refused; which window it is matters nothing here.
export QUIBEX_CLASSIC_DIALOGS=1
source "$(dirname "$0")/desktop_session.sh"
source "$(dirname "$0")/sni_host.sh"

control() {
    curl -sf -X POST -H 'Content-Type: application/json' -d "$2" "$url/__control/$1" >/dev/null ||
        fail "the devserver refused the control request $1"
}
stall() { control script "{\"endpoint\": \"$1\", \"responses\": [{\"stall_ms\": $2}]}"; }
now_ms() { date +%s%3N; }
# The host asks for the whole menu; after a command the tray must answer at once.
menu_answers_at_once() {
    local start took
    start=$(now_ms)
    menu_labels >/dev/null || fail "$1: the menu did not answer"
    took=$(($(now_ms) - start))
    [[ $took -lt 1000 ]] || fail "$1: the menu answered after $took ms"
}
notices() { grep -c "string \"$1\"" "$work/bus.log" || true; }
start_tray_on_host() {
    "${client[@]}" >"$work/tray.out" 2>&1 &
    tray_pid=$!
    pids+=("$tray_pid")
    wait_for_item 30
    # The start-up check has answered once the menu is the signed-in one.
    wait_for 20 menu_has "Sign Out" || fail "the tray did not show the signed-in menu"
}

start_service_and_sign_in
start_display_and_bus
dunst >/dev/null 2>&1 &
dunst_pid=$!
pids+=("$dunst_pid")
dbus-monitor "interface='org.freedesktop.Notifications'" >"$work/bus.log" 2>&1 &
pids+=($!)
start_sni_host
start_tray_on_host

# 1. Each command with something stalled behind it; the stall outlives the checks. "Refresh
# App" is offered once the service could not be reached: a reset connection sees to that.
command_with_stall() {
    local stalled=$1 command=$2
    case $stalled in
        validate) stall validate 6000 ;;
        daemon) kill -STOP "$dunst_pid" ;;
    esac
    menu_click "$command"
    for _ in 1 2 3 4; do
        sleep 0.5
        menu_answers_at_once "$command with $stalled stalled"
    done
    control reset '{}'
    sleep 6
}
command_with_stall validate "Start Upload"
control script '{"endpoint": "validate", "responses": [{"reset_after_bytes": 0}]}'
menu_click "Start Upload"
wait_for 20 menu_has "Refresh App" || fail "an unreachable service did not offer 'Refresh App'"
command_with_stall validate "Refresh App"
refresh_gone() { ! menu_has "Refresh App"; }
wait_for 20 refresh_gone || fail "the service answering again did not take 'Refresh App' away"
command_with_stall daemon "Start Upload"

# 2. The daemon comes back; the notice it missed follows within the retry pace.
before=$(notices "Nothing to upload")
kill -CONT "$dunst_pid"
more_notices() { [[ $(notices "Nothing to upload") -gt $before ]]; }
wait_for 25 more_notices || fail "the notice held while the daemon was paused was not shown again"
wait_for 10 grep -q "Desktop notifications work again" "$work"/xdg/*/logs/*.log ||
    fail "the notices did not recover"

# 3. Exit while the service holds the session end: the process ends within its short bound.
stall deactivate 10000
menu_click "Exit"
exit_started=$SECONDS
wait_for 8 bash -c "! kill -0 $tray_pid 2>/dev/null" || fail "Exit waited on the stalled session end"
status=0
wait "$tray_pid" || status=$?
[[ $status -eq 0 ]] || fail "Exit ended the tray with status $status"
echo "Exit took $((SECONDS - exit_started)) s with the session end stalled"
control reset '{}'

# 4. The service forgets every token while the tray runs; the next timed cycle finds out.
sign_in
start_tray_on_host
control reset '{"tokens": true}'
echo "dropped while signed out" >"$inbox/waiting.txt"
touch -d '2 minutes ago' "$inbox/waiting.txt"
required=$(notices "Sign-in required")
wait_for 90 menu_has "Sign In" || fail "the refused token did not turn the menu to 'Sign In'"
! menu_has "Sign Out" || fail "signed out, yet the menu offers to sign out"
more_required() { [[ $(notices "Sign-in required") -gt $required ]]; }
wait_for 10 more_required || fail "no notice asked to sign in again"
[[ -f "$inbox/waiting.txt" || -n "$(find "$root" -name 'waiting.txt*' -not -path '*/Backup/*')" ]] ||
    fail "the dropped file is gone"
[[ -z "$(ls -A "$work/server/received" 2>/dev/null)" ]] || fail "a file went to the service unsigned"
menu_click "Exit"
wait_for 10 bash -c "! kill -0 $tray_pid 2>/dev/null" || fail "Exit did not end the tray"
status=0
wait "$tray_pid" || status=$?
[[ $status -eq 0 ]] || fail "Exit ended the tray with status $status"
echo "tray_trouble_e2e: passed"
