# Sourced by the tests that run the tray on a StatusNotifierItem host: the watcher and the
# standalone host on the session bus, and the item's menu read and clicked over
# com.canonical.dbusmenu the way a host does it (gdbus; no pixel clicking).
# start_sni_host sets $sni_host_pid.
#   needs: wait_for and fail (tray_host.sh), $work, the pids array, and a session bus in
#          DBUS_SESSION_BUS_ADDRESS; for start_sni_host a display (DISPLAY or WAYLAND_DISPLAY)

sni_watcher_property() {
    gdbus call --session --dest org.kde.StatusNotifierWatcher \
        --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
        org.kde.StatusNotifierWatcher "$1" 2>/dev/null
}
sni_host_registered() { [[ "$(sni_watcher_property IsStatusNotifierHostRegistered)" == *true* ]]; }

# The watcher, then the host drawing the items in a bar at the top of the screen. Under
# Wayland the host cannot reserve screen space (a strut is an X property), so it does not try.
start_sni_host() {
    status-notifier-watcher >"$work/watcher.log" 2>&1 &
    pids+=($!)
    wait_for 10 sni_watcher_property ProtocolVersion >/dev/null || fail "the watcher did not start"
    local strut=()
    [[ -z "${DISPLAY:-}" ]] && strut=(--no-strut)
    gtk-sni-tray-standalone --top --size 32 "${strut[@]}" >"$work/sni-host.log" 2>&1 &
    sni_host_pid=$!
    pids+=($!)
    wait_for 15 sni_host_registered || fail "the host did not register: $(tail -3 "$work/sni-host.log")"
}

# Whether a bus connection belongs to the host process (it reads menus over a connection
# other than the one it registered with); a connection already gone belongs to nobody.
is_host_connection() {
    local pid
    pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID "$1" 2>/dev/null |
        grep -o '[0-9][0-9]*' | tail -n1)
    [[ -n "$pid" && "$pid" == "$sni_host_pid" ]]
}

# The first registered item as "<bus name> <object path>". The watcher lists an item as its
# bus name followed by its object path ("org.kde.StatusNotifierItem-1-1/StatusNotifierItem").
sni_item() {
    local entry
    entry=$(sni_watcher_property RegisteredStatusNotifierItems | grep -o "'[^']*'" | head -n1 |
        tr -d "'")
    [[ -n "$entry" ]] || return 1
    if [[ "$entry" == */* ]]; then
        echo "${entry%%/*} /${entry#*/}"
    else
        echo "$entry /StatusNotifierItem"
    fi
}
item_registered() { sni_item >/dev/null; }

# Sets $item_bus, $item_path and $menu_path once the tray's item is registered.
wait_for_item() {
    wait_for "$1" item_registered || fail "no item registered with the watcher"
    read -r item_bus item_path <<<"$(sni_item)"
    menu_path=$(item_property Menu | grep -o "objectpath '[^']*'" | cut -d"'" -f2)
    [[ -n "$menu_path" ]] || fail "the item names no menu"
}
item_property() {
    gdbus call --session --dest "$item_bus" --object-path "$item_path" \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1"
}

# The whole menu as the host reads it: "(uint32 <revision>, (0, {...}, [<(id, {...}, [...])>, ...]))".
menu_layout() {
    gdbus call --session --dest "$item_bus" --object-path "$menu_path" \
        --method com.canonical.dbusmenu.GetLayout -- 0 -1 "@as []"
}
menu_revision() { menu_layout | sed -n 's/^(uint32 \([0-9]*\),.*/\1/p'; }
# The labels of the menu in layout order, one a line (gdbus quotes a text holding ' with ").
menu_labels() {
    menu_layout | grep -o "'label': <\('[^']*'\|\"[^\"]*\"\)>" | sed "s/^'label': <.\(.*\).>$/\1/"
}
menu_has() { menu_labels | grep -qxF -- "$1"; }
# The id of the item with this label (submenu items included).
menu_id() {
    local label=$1
    menu_layout | sed 's/<(/\n/g' | awk -v a="'label': <'$label'>" -v b="'label': <\"$label\">" \
        'index($0, a) || index($0, b) { split($0, f, ","); print f[1]; exit }'
}
# Clicks the item with this label as a host does when the user chooses it.
menu_click() {
    local id
    id=$(menu_id "$1")
    [[ -n "$id" ]] || fail "no menu item '$1' in: $(menu_labels | tr '\n' '|')"
    gdbus call --session --dest "$item_bus" --object-path "$menu_path" \
        --method com.canonical.dbusmenu.Event -- "$id" clicked "<int32 0>" 0 >/dev/null ||
        fail "clicking '$1' failed"
}
