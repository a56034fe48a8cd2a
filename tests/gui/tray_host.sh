# Sourced by the tray tests on a virtual display (the Qt tray on Linux, the Win32 tray under
# Wine): waiting, the trayer panel, its menu, screenshots and the checks of a clean "Exit".
#   needs: $panel (trayer's "panel" window) for panel_width and open_menu; $shots for shot;
#          $tray_pid and $work (with tray.out and server.log) for expect_clean_exit

fail() { echo "$(basename "$0"): $*" >&2; exit 1; }
# wait_for <seconds> <command...>: polls until the command succeeds. Give it a function or a
# command, not "$(...)": a substitution is evaluated once, before the first poll.
wait_for() {
    local deadline=$((SECONDS + $1)); shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.2
    done
}

# trayer's icons sit in its window named "panel"; its other window is a 10x10 leader.
find_panel() {
    local w
    for w in $(xdotool search --class trayer 2>/dev/null); do
        [[ "$(xdotool getwindowname "$w")" == panel ]] && { echo "$w"; return 0; }
    done
    return 1
}
panel_width() { xdotool getwindowgeometry --shell "$panel" | sed -n 's/^WIDTH=//p'; }
# The panel widens when an icon docks; $empty_width is its width before.
icon_docked() { [[ "$(panel_width)" -gt "$empty_width" ]]; }

# Right-clicks the right end of the panel, where the newest icon sits. In a fresh menu Down
# selects the first item and Up the last.
open_menu() {
    eval "$(xdotool getwindowgeometry --shell "$panel")"
    xdotool mousemove $((X + WIDTH - 8)) $((Y + HEIGHT / 2)) click 3
    sleep 1
}
shot() { [[ -n "${shots:-}" ]] && mkdir -p "$shots" && import -window root "$shots/$1.png"; true; }

# After "Exit": the process ends with status 0 within <seconds>, having ended the session on
# the service and released its lock file.
expect_clean_exit() {
    wait_for "$1" bash -c "! kill -0 $tray_pid 2>/dev/null" || fail "Exit did not end the tray"
    local status=0
    wait "$tray_pid" || status=$?
    [[ $status -eq 0 ]] || fail "tray ended with status $status"
    grep -q "App stopped" "$work/tray.out" || fail "no 'App stopped' line"
    grep -q "sessions/deactivate" "$work/server.log" || fail "the session was not ended on the service"
    [[ -z "$(find "$work" -name 'VorselQuibex.lock' 2>/dev/null)" ]] ||
        fail "the lock file was left behind"
}
