#!/usr/bin/env bash
# The Win32 classic sign-in and sign-out windows end to end on a Wine desktop against the Linux
# devserver, which does not approve by itself. Once in English and once in Dutch:
# --auth-mode shows the window, a malformed address is refused with Return, the real one is
# typed and sent with Return, the "Use another address" link reached with Tab leads back to the
# field, Return sends again, the latest activation is approved through the control API, the success
# screen shows, "TOKEN-SAVED" is printed, Return closes with status 0 and the token is
# stored; then --signout-mode: Return signs out, the token is gone, Escape closes with 0.
#   auth_window_e2e_wine.sh <VorselQuibex.exe> <quibex-devserver>
# QUIBEX_SHOT_DIR=<folder> keeps screenshots of every screen there.
set -euo pipefail
exe=$1
devserver=$2
shots=${QUIBEX_SHOT_DIR:-}
source "$(dirname "$0")/wine_desktop.sh"

work="$desktop_work/e2e"
mkdir -p "$work/server" "$work/local" "$work/profile" "$work/config"
e2e_exit() {
    local status=$?
    if [[ $status -ne 0 ]]; then
        for f in auth.out signout.out; do
            echo "--- $f"; cat "$work/$f" 2>/dev/null || true
        done
        echo "--- log"; log_text | tail -40 || true
    fi
    desktop_cleanup "$status"
}
trap e2e_exit EXIT

start_devserver "$devserver" "$work"

start_wine_desktop
export LOCALAPPDATA=$(winpath "$work/local") USERPROFILE=$(winpath "$work/profile")
client=(wine "$exe" --config "$(winpath "$work/config/config.ini")")

# Only windows on screen count here.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
shown_titles() { xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|'; }
window_shot() { [[ -n "$shots" ]] && mkdir -p "$shots" && import -window root "$shots/$lang-$1.png"; true; }
activations() { curl -s "$url/__control/activations"; }
requested() { activations | grep -q "\"$address\""; }
ended() { ! kill -0 "$1" 2>/dev/null; }
token_file() { find "$desktop_work" -name token.dpapi -size +0 2>/dev/null | head -n1; }
log_text() { find "$desktop_work" -name "*.log" -path "*logs*" -exec cat {} + 2>/dev/null; }
# Replaces the focused field's text.
type_address() {
    xdotool key --clearmodifiers End shift+Home BackSpace
    xdotool type --delay 30 "$1"
}

for lang in ${QUIBEX_E2E_LANGUAGES:-en nl}; do
    address="$lang.user@example.org"
    if [[ $lang == nl ]]; then
        signin_title="Vorsel Quibex - Aanmelden" signout_title="Vorsel Quibex - Afmelden"
    else
        signin_title="Vorsel Quibex - Sign in" signout_title="Vorsel Quibex - Sign out"
    fi
    cat >"$work/config/config.ini" <<INI
[DIRECTORIES]
base_dir = $(winpath "$work/root")

[SETTINGS]
upload_url = $url/uploadservicetest
auth_reprompt_interval = never
language = $lang
INI

    # Sign in.
    "${client[@]}" --auth-mode >"$work/auth.out" 2>&1 &
    auth_pid=$!
    desktop_pids+=("$auth_pid")
    wait_for 60 has_window "$signin_title" || fail "$lang: no window titled '$signin_title' ($(shown_titles))"
    win=$(window_named "$signin_title")
    sleep 1
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    # Without a window manager Wine's X window is the client area alone.
    eval "$(xdotool getwindowgeometry --shell "$win")"
    [[ "${WIDTH}x${HEIGHT}" == 460x380 ]] || fail "$lang: window size ${WIDTH}x${HEIGHT}, not 460x380"
    window_shot email
    # The field has the keyboard: a malformed address is refused before any request.
    type_address "not-an-address"
    xdotool key Return
    sleep 1
    window_shot invalid-address
    [[ "$(activations)" != *not-an-address* ]] || fail "$lang: a malformed address was sent"
    type_address "$address"
    xdotool key Return
    wait_for 15 requested || fail "$lang: typing the address and Return did not request a link"
    sleep 1
    window_shot waiting
    # Return while the link is on its way changes nothing: no second request.
    xdotool key Return
    sleep 1
    count=$(activations | grep -o "\"$address\"" | wc -l)
    [[ $count -eq 1 ]] || fail "$lang: Return on the waiting screen sent another link ($count)"
    # Tab walks the controls in the order they stand: first the "Use another address" link
    # below the texts, then the button row. Return on the link goes back to the field with the
    # address kept, and Return there sends it again.
    xdotool key Tab
    sleep 0.5
    window_shot waiting-link-focused
    xdotool key Return
    sleep 1
    window_shot change-address
    xdotool key Return
    resent() { [[ $(activations | grep -o "\"$address\"" | wc -l) -ge 2 ]]; }
    wait_for 15 resent || fail "$lang: the link and Return did not lead back to the field and send again"
    sleep 1
    guid=$(activations | sed -n 's/.*"guid": *"\([^"]*\)".*/\1/p' | tail -n1)
    [[ -n "$guid" ]] || fail "$lang: no activation guid in $(activations)"
    curl -s -X POST -H 'Content-Type: application/json' -d "{\"guid\": \"$guid\"}" \
        "$url/__control/approve" >/dev/null || fail "$lang: approval failed"
    wait_for 30 grep -q '^TOKEN-SAVED' "$work/auth.out" || fail "$lang: no TOKEN-SAVED line"
    sleep 1
    window_shot success
    xdotool key Return
    wait_for 20 ended "$auth_pid" || fail "$lang: Return on the success screen did not close the window"
    status=0
    wait "$auth_pid" || status=$?
    [[ $status -eq 0 ]] || fail "$lang: sign-in window ended with status $status"
    [[ -n "$(token_file)" ]] || fail "$lang: no token stored"
    log_text | grep -q "Classic sign-in window client area: 460x380" ||
        fail "$lang: client area not 460x380: $(log_text | grep 'client area' | tail -n1)"

    # Sign out: the sign-out button is the default, so Return confirms; Escape then closes.
    "${client[@]}" --signout-mode >"$work/signout.out" 2>&1 &
    signout_pid=$!
    desktop_pids+=("$signout_pid")
    wait_for 60 has_window "$signout_title" || fail "$lang: no window titled '$signout_title' ($(shown_titles))"
    win=$(window_named "$signout_title")
    sleep 1
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    window_shot signout
    xdotool key Return
    wait_for 20 grep -q "sessions/deactivate" "$work/server.log" ||
        fail "$lang: Return did not sign out"
    wait_for 10 test -z "$(token_file)" || fail "$lang: the token is still stored"
    sleep 1
    window_shot signedout
    xdotool key Escape
    wait_for 20 ended "$signout_pid" || fail "$lang: Escape did not close the sign-out window"
    status=0
    wait "$signout_pid" || status=$?
    [[ $status -eq 0 ]] || fail "$lang: sign-out window ended with status $status"
    : >"$work/server.log"
    # The user settings the round saved would keep its language for the next one.
    find "$desktop_work" -name user.ini -path "*Vorsel Quibex*" -delete
done
echo "windows auth_window_e2e: passed"
