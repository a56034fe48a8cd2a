#!/usr/bin/env bash
# The tray on a StatusNotifierItem host (how KDE Plasma, GNOME with AppIndicator and the Wayland
# panels show tray icons), against a devserver. The menu is read and clicked over
# com.canonical.dbusmenu as the host does it, and the host must be told of every change: hosts
# cache the layout until LayoutUpdated says otherwise.
#   x        Xvfb, a private bus, status-notifier-watcher and gtk-sni-tray-standalone. The tray
#            starts signed out and opens the sign-in window; it is closed, "Sign In" opens
#            another, the user signs in from a terminal meanwhile and closes it, and the host
#            reads the signed-in menu. "Disable Auto Upload" turns into "Enable Auto Upload" (a
#            property change), a refused upload adds "Retry Failed Uploads" and changes the icon
#            and the hover text, "Exit" ends the tray with status 0. The item's Status is
#            NeedsAttention while the user must act (signed out, a failed file) and Active
#            otherwise; it names its picture in the icon theme and its hover text has a title.
#   wayland  weston's headless backend and no X display, and the panel starting 20 s after the
#            tray: the tray waits for it, then the item registers from Qt's Wayland platform,
#            its menu is in the configured language, "Exit" over D-Bus ends it with 0.
#   sni_tray_e2e.sh <vorsel-quibex> <quibex-devserver> x|wayland [<language>]
# The language defaults to English on X and Dutch under Wayland. QUIBEX_SHOT_DIR=<folder> keeps
# screenshots of the host drawing the menu, signed out and signed in (X only).
set -euo pipefail
exe=$1
devserver=$2
mode=$3
lang=${4:-$([[ $mode == wayland ]] && echo nl || echo en)}
shots=${QUIBEX_SHOT_DIR:-}
locales="$(cd "$(dirname "$0")/../.." && pwd)/resources/locales"
needed=(status-notifier-watcher gtk-sni-tray-standalone gdbus dbus-monitor)
[[ $mode == wayland ]] && needed+=(weston)
for tool in "${needed[@]}"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/setup.sh installs it" >&2; exit 1; }
done
# The classic sign-in window starts in a moment; which window it is matters nothing here.
export QUIBEX_CLASSIC_DIALOGS=1
source "$(dirname "$0")/desktop_session.sh"
source "$(dirname "$0")/sni_host.sh"

# The tray's pictures in an icon theme of the test's own, as the package installs them.
icons="$(cd "$(dirname "$0")/../.." && pwd)/resources/icons/src"
theme_dir() { echo "$work/share/icons/hicolor/scalable/status"; }
install_theme_icons() {
    mkdir -p "$(theme_dir)"
    local picture
    for picture in idle:idle uploading:uploading install:attention waiting:waiting signed_out:signed-out; do
        cp "$icons/icon_${picture%%:*}.svg" "$(theme_dir)/vorsel-quibex-${picture#*:}.svg"
        cp "$icons/icon_${picture%%:*}_symbolic.svg" "$(theme_dir)/vorsel-quibex-${picture#*:}-symbolic.svg"
    done
    export XDG_DATA_DIRS="$work/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
}
# What the item says of itself, as a host reads it.
item_says() { [[ "$(item_property "$1")" == *"$2"* ]]; }
expect_item() {
    wait_for 10 item_says "$1" "$2" || fail "the item's $1 is not '$2': $(item_property "$1")"
}

# A text of the menu in the chosen language, from its locale file.
text() { sed -n "s/^ *\"$1\": \"\(.*\)\",\{0,1\}$/\1/p" "$locales/$lang.json" | head -n1; }
# How many of these signals (LayoutUpdated, NewIcon, ...) went over the bus so far.
signals() { grep -c "member=$1\$" "$work/bus.log" || true; }
# How often the host itself asked for the menu's layout so far.
host_reads() {
    local sender count=0
    for sender in $(grep "member=GetLayout\$" "$work/bus.log" | grep -o "sender=[^ ]*" | sort -u); do
        sender=${sender#sender=}
        is_host_connection "$sender" &&
            count=$((count + $(grep "sender=$sender " "$work/bus.log" | grep -c "member=GetLayout\$")))
    done
    echo "$count"
}
expect_menu() {
    wait_for "${2:-10}" menu_has "$1" ||
        fail "the host's menu lacks '$1': $(menu_labels | tr '\n' '|')"
}

start_sni_tray() {
    "${client[@]}" >"$work/tray.out" 2>&1 &
    tray_pid=$!
    pids+=("$tray_pid")
    wait_for 30 grep -q "Starting Linux tray app" "$work/tray.out" || fail "tray did not start"
    wait_for_item 15
}
watch_menu_signals() {
    dbus-monitor "interface='com.canonical.dbusmenu'" "interface='org.kde.StatusNotifierItem'" \
        >"$work/bus.log" 2>&1 &
    pids+=($!)
}

start_service
echo "language = $lang" >>"$work/core/config_dev.ini"

if [[ $mode == wayland ]]; then
    sign_in
    socket="quibex-wayland-$$"
    weston --backend=headless-backend.so --socket="$socket" --idle-time=0 >"$work/weston.log" 2>&1 &
    pids+=($!)
    wait_for 10 test -S "$XDG_RUNTIME_DIR/$socket" || fail "weston did not start: $(tail -3 "$work/weston.log")"
    unset DISPLAY
    export WAYLAND_DISPLAY=$socket GDK_BACKEND=wayland
    start_bus
    watch_menu_signals
    # The panel comes 20 s after the tray, as at a login where the client starts first: the
    # tray says once that it waits, keeps running, and its item registers when the host is up.
    "${client[@]}" >"$work/tray.out" 2>&1 &
    tray_pid=$!
    pids+=("$tray_pid")
    wait_for 30 grep -q "Starting Linux tray app" "$work/tray.out" || fail "tray did not start"
    sleep 20
    kill -0 "$tray_pid" 2>/dev/null || fail "the tray ended while no panel was there"
    [[ $(grep -c "No system tray is showing yet" "$work/tray.out") -eq 1 ]] ||
        fail "the wait for a panel was not said once: $(cat "$work/tray.out")"
    start_sni_host
    wait_for_item 15
    grep -q "libQt6WaylandClient" "/proc/$tray_pid/maps" || fail "the tray does not run on Wayland"
    for key in start_upload_menu sign_out_menu exit_menu; do
        expect_menu "$(text "$key")"
    done
    menu_click "$(text exit_menu)"
    expect_clean_exit 20
    echo "sni_tray_e2e ($mode, $lang): passed"
    exit 0
fi

start_display_and_bus
install_theme_icons
watch_menu_signals
start_sni_host
start_sni_tray
expect_item ToolTip "'Vorsel Quibex'"

# The host's bar holds our icon at its start; a right click opens the menu it draws.
host_menu_shot() {
    [[ -n "$shots" ]] || return 0
    xdotool mousemove 16 16 click 3
    sleep 1
    shot "$1"
    xdotool key Escape
    sleep 0.3
}
auth_child() { pgrep -P "$tray_pid" -f -- "--auth-mode" | head -n1; }
has_auth_child() { [[ -n "$(auth_child)" ]]; }

# Signed out: the tray opens the sign-in window by itself; the user closes it.
wait_for 20 has_auth_child || fail "the tray did not open the sign-in window at start"
expect_menu "$(text sign_in)"
! menu_has "$(text sign_out_menu)" || fail "signed out, yet the menu offers to sign out"
expect_item Status "'NeedsAttention'"
expect_item IconName "'vorsel-quibex-signed-out'"
host_menu_shot "sni-menu-signed-out-$lang"
kill "$(auth_child)"
wait_for 20 grep -q "Auth subprocess finished. Token valid: False" "$work/tray.out" ||
    fail "closing the sign-in window was not noticed"

# "Sign In" from the host's menu opens the window again; the user signs in meanwhile.
layouts=$(signals LayoutUpdated)
reads=$(host_reads)
menu_click "$(text sign_in)"
wait_for 20 has_auth_child || fail "'Sign In' did not open the sign-in window"
# A second "Sign In" while it is open starts no other window but brings that one forward.
auth_window() { xdotool search --onlyvisible --pid "$(auth_child)" 2>/dev/null | head -n1; }
has_auth_window() { [[ -n "$(auth_window)" ]]; }
wait_for 20 has_auth_window || fail "the sign-in window did not show"
window=$(auth_window)
first_child=$(auth_child)
xdotool windowfocus --sync "$(xdotool search --onlyvisible --pid "$sni_host_pid" | head -n1)"
[[ "$(xdotool getwindowfocus)" != "$window" ]] || fail "the focus did not move away from the window"
menu_click "$(text sign_in)"
window_in_front() { [[ "$(xdotool getwindowfocus)" == "$window" ]]; }
wait_for 10 window_in_front || fail "a second 'Sign In' did not bring the window forward"
[[ "$(auth_child)" == "$first_child" ]] || fail "a second 'Sign In' started another window"
sign_in
kill "$(auth_child)"
wait_for 20 grep -q "Auth subprocess finished. Token valid: True" "$work/tray.out" ||
    fail "the tray did not take up the sign-in"
expect_menu "$(text sign_out_menu)"
! menu_has "$(text sign_in)" || fail "signed in, yet the menu offers to sign in"
expect_item Status "'Active'"
expect_item IconName "'vorsel-quibex-idle'"
[[ $(signals LayoutUpdated) -gt $layouts ]] || fail "no LayoutUpdated reached the host"
host_read_again() { [[ $(host_reads) -gt $reads ]]; }
wait_for 10 host_read_again || fail "the host did not read the signed-in menu"
host_menu_shot "sni-menu-signed-in-$lang"

# A toggle keeps the menu's shape: the host is sent the new label with the item's properties
# (the item ids stay), and reads the same when it asks for the whole menu.
changes=$(signals ItemsPropertiesUpdated)
layouts=$(signals LayoutUpdated)
menu_click "$(text disable_schedule)"
expect_menu "$(text enable_schedule)"
! menu_has "$(text disable_schedule)" || fail "the old label of the toggle stayed"
[[ $(signals ItemsPropertiesUpdated) -gt $changes ]] || fail "the toggle's new label was not signalled"
grep -qF "string \"$(text enable_schedule)\"" "$work/bus.log" ||
    fail "the signal did not carry the new label"
[[ $(signals LayoutUpdated) -eq $layouts ]] || fail "a relabelled menu was sent as a new layout"

# A refused upload: after its retries the file waits among the failed ones, "Retry Failed
# Uploads" appears, and the icon and the hover text change.
curl -s -X POST -H 'Content-Type: application/json' -d '{"pattern": "*refused*"}' \
    "$url/__control/reject" >/dev/null || fail "the reject rule was not set"
echo "refused on purpose" >"$inbox/refused.txt"
touch -d '2 minutes ago' "$inbox/refused.txt"
icons=$(signals NewIcon)
tooltips=$(signals NewToolTip)
cycles_failed() { [[ $(grep -c "Upload failed - 1 files" "$work/tray.out") -ge $1 ]]; }
for attempt in 1 2 3 4; do
    ! menu_has "$(text retry_failed_uploads)" || fail "'Retry Failed Uploads' came before the file failed"
    menu_click "$(text start_upload_menu)"
    wait_for 20 cycles_failed "$attempt" || fail "upload attempt $attempt did not fail"
done
expect_menu "$(text retry_failed_uploads)"
[[ -n "$(find "$root/System/Failed" -name refused.txt)" ]] || fail "the file is not among the failed"
[[ $(signals NewIcon) -gt $icons ]] || fail "the icon change did not reach the host"
expect_item Status "'NeedsAttention'"
expect_item IconName "'vorsel-quibex-attention'"
grep -q "member=NewStatus\$" "$work/bus.log" || fail "no NewStatus reached the host"
[[ $(signals NewToolTip) -gt $tooltips ]] || fail "the hover text change did not reach the host"

menu_click "$(text exit_menu)"
expect_clean_exit 20
echo "sni_tray_e2e ($mode, $lang): passed"
