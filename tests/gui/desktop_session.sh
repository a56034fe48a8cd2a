# Sourced by the tray's end-to-end test and its idle benchmark: a throw-away user (HOME and
# XDG folders in a temp folder), a devserver, a signed-in client configuration, and a virtual
# desktop (Xvfb, a private session bus, the trayer tray host and the dunst notification
# daemon). Every process started here is ended by PID when the script exits.
#   needs: $exe (vorsel-quibex) and $devserver (quibex-devserver) set by the caller

work=$(mktemp -d)
pids=()
session_cleanup() {
    local status=$?
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[$i]}" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    if [[ $status -ne 0 ]]; then
        echo "--- tray output"; cat "$work/tray.out" 2>/dev/null || true
        echo "--- bus"; tail -40 "$work/bus.log" 2>/dev/null || true
    fi
    rm -rf "$work"
    exit $status
}
trap session_cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/tray_host.sh"

export HOME="$work/home" XDG_CONFIG_HOME="$work/xdg" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/run" QUIBEX_TOKEN_STORE=file
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$work/core" "$work/server"
chmod 700 "$XDG_RUNTIME_DIR"
root="$work/root"
inbox="$root/Upload Folders/ToVorsel"
client=("$exe" --config "$work/core/config.ini")

# A devserver and a client signed in to it (the build-tree client reads config_dev.ini).
start_service_and_sign_in() {
    start_service
    sign_in
}
# A devserver that approves sign-ins by itself, and the client's configuration for it; sets $url.
start_service() {
    "$devserver" --port 0 --data "$work/server" --auto-approve >"$work/server.out" 2>"$work/server.log" &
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
}
sign_in() {
    "${client[@]}" --sign-in tray.user@example.org >"$work/signin.out" 2>&1 || fail "sign-in failed"
}

# Xvfb, a private bus, trayer and dunst; sets DISPLAY, DBUS_SESSION_BUS_ADDRESS and $panel.
start_desktop() {
    start_display_and_bus
    dunst >/dev/null 2>&1 &
    pids+=($!)
    # trayer's icons sit in its window named "panel"; its other window is a 10x10 leader. On a
    # loaded machine it has been seen to die at start once: a second try follows.
    start_panel
    empty_width=$(panel_width)
}
# trayer on the display; sets $panel and $panel_pid.
start_panel() {
    local attempt
    for attempt in 1 2; do
        trayer --edge top --align right --widthtype request --height 32 --SetDockType true \
            --transparent false >>"$work/trayer.log" 2>&1 &
        panel_pid=$!
        pids+=($!)
        wait_for 10 find_panel >/dev/null && break
        kill "$panel_pid" 2>/dev/null || true
        [[ $attempt -eq 2 ]] && fail "tray host did not start: $(tail -3 "$work/trayer.log")"
    done
    panel=$(find_panel)
}
# Xvfb and a private session bus; sets DISPLAY and DBUS_SESSION_BUS_ADDRESS.
start_display_and_bus() {
    Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    pids+=($!)
    wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
    start_bus
}
# A private session bus; sets DBUS_SESSION_BUS_ADDRESS.
start_bus() {
    local bus
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
    pids+=("$(sed -n 2p <<<"$bus")")
}

# Starts the tray application and waits until its icon sits in the panel; sets $tray_pid.
start_tray() {
    "${client[@]}" >"$work/tray.out" 2>&1 &
    tray_pid=$!
    pids+=("$tray_pid")
    wait_for 30 grep -q "Starting Linux tray app" "$work/tray.out" || fail "tray did not start"
    wait_for 15 icon_docked || fail "the icon did not dock in the tray"
    sleep 0.5
}
