# Sourced by the Windows tests that need a desktop: a virtual display, optionally the trayer
# tray host, and a fresh Wine prefix with a wineserver of its own. Wine's explorer keeps a
# prefix's notification area on the display where it first started, so a prefix never serves
# two displays. Every process started here is ended by PID (the prefix's wineserver through
# "wineserver -k" with that prefix) when the sourcing script exits.
#   start_wine_desktop [--tray-host]   sets DISPLAY, WINEPREFIX and, with a tray host, $panel;
#                                      the screen is $desktop_screen (default 1024x768)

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
    Xvfb -displayfd 3 -noreset -screen 0 "${desktop_screen:-1024x768}x24" -nolisten tcp 3>"$desktop_work/display" 2>/dev/null &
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
    export WINEPREFIX="$desktop_work/prefix" WINEDEBUG=${QUIBEX_WINEDEBUG:--all}
    # Nothing here needs .NET or an HTML engine; without this Wine offers to install both.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$WINEPREFIX"
    wineserver -p
    # Creates the prefix and starts Wine's services (and its desktop) on this display.
    wine cmd /c exit >/dev/null 2>&1 || fail "the Wine prefix could not be made"
}

# set_wine_dpi <dpi>: the prefix's display resolution (96 is 100 %). Wine's services read it
# when they start, so they are started again.
set_wine_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 ||
        fail "LogPixels could not be set"
    wineserver -k 2>/dev/null || true
    wineserver -w
    wineserver -p
    wine cmd /c exit >/dev/null 2>&1 || fail "the Wine prefix did not start again"
}

# A Linux path as Wine sees it, and back; a variable of the prefix's Windows environment.
winpath() { echo "Z:${1//\//\\}"; }
unixpath() { winepath -u "$1" 2>/dev/null | tr -d '\r'; }
winvar() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
# reg_value <key> <name>: the value's data, empty when there is none.
reg_value() {
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

# Top-level windows by their whole title (an extended regular expression).
window_named() { xdotool search --name "^$1\$" 2>/dev/null | head -n1; }
has_window() { [[ -n "$(window_named "$1")" ]]; }
no_window() { [[ -z "$(window_named "$1")" ]]; }
# The virtual display has no window manager to hand the keyboard to a new window: this does.
focus() { xdotool windowfocus --sync "$(window_named "$1")" 2>/dev/null || true; sleep 0.3; }

# start_devserver <devserver> <folder> [options...]: the upload service on a free loopback port,
# its data, output and log in <folder> (server/, server.out, server.log); sets $url.
start_devserver() {
    local devserver=$1 dir=$2; shift 2
    "$devserver" --port 0 --data "$dir/server" "$@" >"$dir/server.out" 2>"$dir/server.log" &
    desktop_pids+=($!)
    wait_for 10 grep -q '^listening on ' "$dir/server.out" || fail "devserver did not start"
    url=$(sed -n 's/^listening on //p' "$dir/server.out" | head -n1)
}

# start_release_host <devserver> <folder>: the HTTPS release host serving <folder>/release, its
# certificate authority in <folder>/ca/ca.pem; sets $release_url, by the name localhost: Wine
# checks a certificate's DNS names but not its IP addresses.
start_release_host() {
    local devserver=$1 dir=$2
    mkdir -p "$dir/tls" "$dir/release"
    "$devserver" --port 0 --data "$dir/tls" --release-dir "$dir/release" --tls-dir "$dir/ca" \
        >"$dir/tls.out" 2>"$dir/tls.log" &
    desktop_pids+=($!)
    wait_for 10 grep -q '^listening on ' "$dir/tls.out" || fail "release host did not start"
    release_url=$(sed -n 's/^listening on //p' "$dir/tls.out" | head -n1 | sed 's/127\.0\.0\.1/localhost/')
}

# start_tray <command...>: starts the tray program (output in $work/tray.out, PID in $tray_pid)
# and waits until its icon has docked in the tray host.
start_tray() {
    "$@" >"$work/tray.out" 2>&1 &
    tray_pid=$!
    desktop_pids+=("$tray_pid")
    wait_for 60 grep -q "Starting Windows tray app" "$work/tray.out" || fail "the tray did not start"
    wait_for 30 icon_docked || fail "the icon did not dock in the tray"
}

# publish_release <installer>: the release host's manifest names <installer> as the Windows
# release, under the installer's own file name; sets $installer_url.
publish_release() {
    local name
    name=$(basename "$1")
    installer_url="https://localhost/software/$name"
    printf 'Quibex_Windows: %s\r\n' "$installer_url" >"$work/release/Latest_Versions.txt"
    cp "$1" "$work/release/$name"
}

# install_powershell_stand_in <stand-in.exe>: the signature check's PowerShell, answering with
# the contents of $work/answer.json, which starts out trusting the signer.
trusted_signature='{"status":"Valid","thumbprint":"0000000000000000000000000000000000000000","timestamped":true}'
install_powershell_stand_in() {
    local powershell="$WINEPREFIX/drive_c/windows/system32/WindowsPowerShell/v1.0/powershell.exe"
    mkdir -p "$(dirname "$powershell")"
    cp "$1" "$powershell"
    echo "$trusted_signature" >"$work/answer.json"
    export QUIBEX_STAND_IN_STDOUT_FILE=$(winpath "$work/answer.json")
}
