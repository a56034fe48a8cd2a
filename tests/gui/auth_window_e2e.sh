#!/usr/bin/env bash
# The web sign-in and sign-out windows end to end on a virtual display against a devserver
# that does not approve by itself: --auth-mode shows the page, the address is typed, the
# activation is approved through the control API, the success screen shows, "TOKEN-SAVED" is
# printed, the process ends with 0 and the token is stored; then --signout-mode signs out
# with Return and clears it. With "classic" the same round runs in the classic window
# (QUIBEX_CLASSIC_DIALOGS=1), which needs no web engine.
#   auth_window_e2e.sh <vorsel-quibex> <quibex-devserver> [<web window module>] [classic]
# Exits 77 (skipped) when the web window module was not built (web round only).
# QUIBEX_SHOT_DIR=<folder> keeps screenshots of every window state there for a look.
set -euo pipefail
exe=$1
devserver=$2
module=${3:-}
classic=${4:-}
shots=${QUIBEX_SHOT_DIR:-}
if [[ -z "$classic" && ( -z "$module" || ! -f "$module" ) ]]; then
    echo "the web window module is not built here: skipped"
    exit 77
fi
source "$(dirname "$0")/tray_host.sh"

work=$(mktemp -d)
pids=()
cleanup() {
    local status=$?
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[$i]}" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    if [[ $status -ne 0 ]]; then
        for f in auth.out signout.out; do
            echo "--- $f"; cat "$work/$f" 2>/dev/null || true
        done
        echo "--- log"; cat "$work"/xdg/*/logs/*.log 2>/dev/null | tail -30 || true
    fi
    rm -rf "$work"
    exit $status
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/xdg" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/run" QUIBEX_TOKEN_STORE=file
unset QUIBEX_CLASSIC_DIALOGS QTWEBENGINE_CHROMIUM_FLAGS
# What tells the two windows apart: title and content size.
if [[ -n "$classic" ]]; then
    export QUIBEX_CLASSIC_DIALOGS=1
    signin_title="Vorsel Quibex - Sign in" signout_title="Vorsel Quibex - Sign out" size=460x380
else
    signin_title="Vorsel Quibex" signout_title="Vorsel Quibex" size=440x580
fi
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$work/core" "$work/server"
chmod 700 "$XDG_RUNTIME_DIR"
client=("$exe" --config "$work/core/config.ini")
token_file="$XDG_CONFIG_HOME/Vorsel Quibex/token"

"$devserver" --port 0 --data "$work/server" >"$work/server.out" 2>"$work/server.log" &
pids+=($!)
wait_for 10 grep -q '^listening on ' "$work/server.out" || fail "devserver did not start"
url=$(sed -n 's/^listening on //p' "$work/server.out" | head -n1)
cat >"$work/core/config_dev.ini" <<INI
[DIRECTORIES]
base_dir = $work/root

[SETTINGS]
upload_url = $url/uploadservicetest
auth_reprompt_interval = never
INI
: >"$work/core/config.ini"

Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
pids+=("$(sed -n 2p <<<"$bus")")

# The packaging self-test on this display: the report's exact bytes, with and without the
# support switch that turns the web window off.
for switch in "" on; do
    [[ -n "$classic" && -z "$switch" ]] && continue
    QUIBEX_CLASSIC_DIALOGS=$switch "$exe" --self-test-ui "$work/report.json" >"$work/selftest.out" 2>&1 ||
        fail "self-test failed: $(cat "$work/selftest.out")"
    web=true
    [[ -n "$switch" ]] && web=false
    printf '{\n  "ok": true,\n  "version": "1.1.1",\n  "tk": true,\n  "auth_html": true,\n  "webview2": %s\n}' \
        "$web" >"$work/expected.json"
    cmp "$work/report.json" "$work/expected.json" || fail "self-test report (switch=$switch): $(cat "$work/report.json")"
done
[[ ! -e "$XDG_CONFIG_HOME/Vorsel Quibex" ]] || fail "the self-test touched the user configuration"

# The visible window of process $1, once there.
window_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1; }
has_window() { [[ -n "$(window_of "$1")" ]]; }
window_shot() { [[ -n "$shots" ]] && mkdir -p "$shots" && import -window "$win" "$shots/$1.png"; true; }
activations() { curl -s "$url/__control/activations"; }
requested() { activations | grep -q '"web.user@example.org"'; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# Sign in.
"${client[@]}" --auth-mode >"$work/auth.out" 2>&1 &
auth_pid=$!
pids+=("$auth_pid")
wait_for 30 has_window "$auth_pid" || fail "the sign-in window did not appear"
win=$(window_of "$auth_pid")
[[ "$(xdotool getwindowname "$win")" == "$signin_title" ]] || fail "window title: $(xdotool getwindowname "$win")"
eval "$(xdotool getwindowgeometry --shell "$win")"
[[ "${WIDTH}x${HEIGHT}" == "$size" ]] || fail "window size ${WIDTH}x${HEIGHT}, not $size"
# Classic: the service refuses the first address; the field keeps the keyboard, so the address
# typed next goes into it and Return sends it (left on Cancel, Return would close the window).
if [[ -n "$classic" ]]; then
    curl -s -X POST -H 'Content-Type: application/json' \
        -d '{"endpoint": "initiate", "responses": [{"status": 403, "body": "{\"message\": \"Not allowed\"}"}]}' \
        "$url/__control/script" | grep -q '"pending":1' || fail "the service did not take the refusal"
    sleep 1
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool type --delay 20 "refused@example.org"
    xdotool key Return
    wait_for 10 grep -q "auth/initiate" "$work/server.log" || fail "the refused address was not sent"
    sleep 1
    window_shot signin-refused
fi
# The page takes a moment to load; the address field has the focus once it shows. Typing is
# repeated (after clearing the field) until the service has seen the request.
for attempt in 1 2 3 4 5 6; do
    sleep 1
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool key --window "$win" ctrl+a BackSpace
    xdotool type --delay 20 "web.user@example.org"
    [[ $attempt -eq 1 ]] && window_shot signin-email-typed
    xdotool key Return
    wait_for 4 requested && break
done
requested || fail "typing the address and Return did not request a link"
sleep 0.5
window_shot signin-waiting
guid=$(activations | sed -n 's/.*"guid": *"\([^"]*\)".*/\1/p' | head -n1)
[[ -n "$guid" ]] || fail "no activation guid in $(activations)"
curl -s -X POST -H 'Content-Type: application/json' -d "{\"guid\": \"$guid\"}" \
    "$url/__control/approve" >/dev/null || fail "approval failed"
wait_for 20 grep -q '^TOKEN-SAVED$' "$work/auth.out" || fail "no TOKEN-SAVED line"
sleep 0.7
window_shot signin-success
# "Done" has the focus on the success screen: Return closes the window, keeping the outcome.
xdotool key Return
wait_for 15 ended "$auth_pid" || fail "Return on the success screen did not close the window"
status=0
wait "$auth_pid" || status=$?
[[ $status -eq 0 ]] || fail "sign-in window ended with status $status"
[[ -s "$token_file" ]] || fail "no token stored"
token=$(cat "$token_file")
grep -q "$token" "$work/server/tokens.json" || fail "the stored token is not one the service issued"

# Sign out: the sign-out button is the default, so Return confirms.
"${client[@]}" --signout-mode >"$work/signout.out" 2>&1 &
signout_pid=$!
pids+=("$signout_pid")
wait_for 30 has_window "$signout_pid" || fail "the sign-out window did not appear"
win=$(window_of "$signout_pid")
[[ "$(xdotool getwindowname "$win")" == "$signout_title" ]] || fail "window title: $(xdotool getwindowname "$win")"
deactivated() { grep -q "sessions/deactivate" "$work/server.log"; }
for attempt in 1 2 3 4 5 6; do
    sleep 1
    [[ $attempt -eq 1 ]] && window_shot signout-confirm
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    # Classic: Tab goes round the two buttons and nothing else, so twice is back on Sign out
    # (a stop on the window itself would leave it on Cancel).
    [[ -n "$classic" && $attempt -eq 1 ]] && xdotool key Tab Tab
    xdotool key Return
    wait_for 4 deactivated && break
done
deactivated || fail "Return did not sign out"
wait_for 10 bash -c "[[ ! -s '$token_file' ]]" || fail "the token is still stored after signing out"
sleep 0.7
window_shot signout-done
xdotool key Escape
wait_for 15 ended "$signout_pid" || fail "Escape did not close the signed-out window"
status=0
wait "$signout_pid" || status=$?
[[ $status -eq 0 ]] || fail "sign-out window ended with status $status"
echo "auth_window_e2e: passed"
