# Sourced by the Windows tests that need a desktop: a virtual display, optionally the trayer
# tray host, and a fresh Wine prefix with a wineserver of its own. Wine's explorer keeps a
# prefix's notification area on the display where it first started, so a prefix never serves
# two displays. Every process started here is ended by PID (the prefix's wineserver through
# "wineserver -k" with that prefix) when the sourcing script exits.
#   start_wine_desktop [--tray-host]   sets DISPLAY, WINEPREFIX and, with a tray host, $panel

desktop_work=$(mktemp -d "${TMPDIR:-/tmp}/quibex-winedesk.XXXXXX")
desktop_pids=()
# desktop_cleanup [status]: the status to exit with, by default that of the last command.
desktop_cleanup() {
    local status=${1:-$?}
    [[ -n "${WINEPREFIX:-}" && -d "$WINEPREFIX" ]] && wineserver -k 2>/dev/null || true
    for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
        kill "${desktop_pids[$i]}" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$desktop_work"
    exit $status
}
trap desktop_cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../gui/tray_host.sh"

start_wine_desktop() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$desktop_work/display" 2>/dev/null &
    desktop_pids+=($!)
    wait_for 10 test -s "$desktop_work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$desktop_work/display")"
    if [[ "${1:-}" == --tray-host ]]; then
        trayer --edge top --align right --widthtype request --height 32 --SetDockType true \
            --transparent false >/dev/null 2>&1 &
        desktop_pids+=($!)
        wait_for 10 find_panel >/dev/null || fail "tray host did not start"
        panel=$(find_panel)
    fi
    export WINEPREFIX="$desktop_work/prefix" WINEDEBUG=-all
    # Nothing here needs .NET or an HTML engine; without this Wine offers to install both.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$WINEPREFIX"
    wineserver -p
    # Creates the prefix and starts Wine's services (and its desktop) on this display.
    wine cmd /c exit >/dev/null 2>&1 || fail "the Wine prefix could not be made"
}
