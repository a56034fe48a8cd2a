#!/usr/bin/env bash
# The Debian packages as a user gets them: built with CPack from the build folder (the program,
# and the web sign-in window where the build has it), checked for their contents, their
# computed dependencies and lintian's verdict, then unpacked into a temporary root where the
# installed program signs in and uploads a dropped file against the devserver and passes its
# packaging self-test on a virtual display, without and with the web sign-in package. Its tray,
# on a StatusNotifierItem host, is clicked to start at sign-in and back, and the headless user
# service is checked with systemd-analyze where that is installed.
#   debian_package.sh <build folder> <quibex-devserver>
set -euo pipefail
build=$1
devserver=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quibex-deb.XXXXXX")
server_pid=
xvfb_pid=
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[$i]}" 2>/dev/null || true
    done
    for pid in $server_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../gui/tray_host.sh"
source "$(dirname "$0")/../gui/sni_host.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
deb="$work/out/vorsel-quibex_1.1.1_amd64.deb"
[[ -f "$deb" ]] || fail "no $(basename "$deb"): $(ls "$work/out")"
# The web sign-in window, where the build has it, comes as a package of its own.
web_deb="$work/out/vorsel-quibex-web-signin_1.1.1_amd64.deb"
[[ -f "$web_deb" ]] || web_deb=

control=$(dpkg-deb -f "$deb")
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libcurl4 libsecret-1-0 libssl3; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
# The web sign-in window is optional: its engine may never be a hard dependency.
[[ $depends != *webengine* ]] || fail "Qt WebEngine must not be a dependency: $depends"
if [[ -n "$web_deb" ]]; then
    [[ "$(dpkg-deb -f "$deb" Recommends)" == *vorsel-quibex-web-signin* ]] ||
        fail "the program does not recommend its web sign-in window"
    web_depends=$(dpkg-deb -f "$web_deb" Depends)
    [[ $web_depends == *"vorsel-quibex (= 1.1.1)"* && $web_depends == *libqt6webengine* ]] ||
        fail "web sign-in package Depends: $web_depends"
    web_contents=$(dpkg-deb -c "$web_deb")
    grep -q "/usr/lib/vorsel-quibex/libquibex-web-window.so" <<<"$web_contents" ||
        fail "the web window module is missing from its package"
fi

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/vorsel-quibex ./usr/share/vorsel-quibex/core/config_prod.ini \
    ./usr/share/vorsel-quibex/core/config.ini ./usr/share/vorsel-quibex/resources/locales/nl.json \
    ./usr/share/vorsel-quibex/resources/icons/icon_idle.png \
    ./usr/share/applications/vorsel-quibex.desktop \
    ./usr/share/icons/hicolor/scalable/apps/vorsel-quibex.svg \
    ./usr/share/doc/vorsel-quibex/copyright ./usr/share/man/man1/vorsel-quibex.1.gz \
    ./usr/lib/systemd/user/vorsel-quibex-headless.service \
    ./usr/lib/vorsel-quibex/libquibex-toolkit.so; do
    grep -qxF "$path" <<<"$contents" || fail "$path missing from the package"
done
# Developer files stay out.
! grep -q "icons/src\|render.sh" <<<"$contents" || fail "developer files in the package"

# Errors fail; warnings are shown. Lintian refuses to judge as root unless told it may.
lintian --allow-root --fail-on error "$deb" $web_deb || fail "lintian reports errors"

# Unpacked where it lies, the program finds its files through ../share/vorsel-quibex.
dpkg-deb -x "$deb" "$work/root"
exe="$work/root/usr/bin/vorsel-quibex"
"$devserver" --port 0 --data "$work/server" --auto-approve >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do grep -q '^listening on ' "$work/server.out" && break; sleep 0.1; done
url=$(sed -n 's/^listening on //p' "$work/server.out" | head -n1)
[[ -n "$url" ]] || fail "devserver did not start"

# An installed program is a packaged run: it layers config_prod.ini under the given file.
mkdir -p "$work/config" "$work/home" "$work/drop/Upload Folders/ToVorsel"
cat >"$work/config/config_prod.ini" <<INI
[DIRECTORIES]
base_dir = $work/drop

[SETTINGS]
upload_url = $url/uploadservicetest
INI
: >"$work/config/config.ini"
client() {
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QUIBEX_TOKEN_STORE=file \
        "$exe" "$@" --config "$work/config/config.ini"
}
client --sign-in deb.user@example.org >"$work/signin.out" 2>&1 ||
    { cat "$work/signin.out"; fail "sign-in from the unpacked package failed"; }
grep -q "TOKEN-SAVED" "$work/signin.out" || fail "no TOKEN-SAVED"
echo "from the package" >"$work/drop/Upload Folders/ToVorsel/paket brief.txt"
touch -d '2 minutes ago' "$work/drop/Upload Folders/ToVorsel/paket brief.txt"
client --upload-now >"$work/upload.out" 2>&1 || { cat "$work/upload.out"; fail "upload failed"; }
[[ -f "$work/server/received/ToVorsel/paket brief.txt" ]] ||
    { cat "$work/upload.out"; ls -R "$work/server"; fail "the file did not arrive"; }

# The packaging self-test of the unpacked program on a virtual display: without the web window
# package the classic window is what there is; with it, the web window can be used.
Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
self_test() {
    DISPLAY=":$(head -n1 "$work/display")" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
        "$exe" --self-test-ui "$work/report.json" >"$work/selftest.out" 2>&1 ||
        { cat "$work/selftest.out"; fail "self-test failed"; }
    grep -q "\"webview2\": $1" "$work/report.json" ||
        { cat "$work/report.json"; fail "self-test: webview2 is not $1"; }
}
self_test false

# "Start at Sign-In" clicked in the tray's menu as a host does it, the tray started from its
# folder with a relative --config: the entry starts the installed program with that file.
export DISPLAY=":$(head -n1 "$work/display")"
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
pids+=("$(sed -n 2p <<<"$bus")")
start_sni_host
(cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QUIBEX_TOKEN_STORE=file \
    exec "$exe" --config config/config.ini) >"$work/tray.out" 2>&1 &
tray_pid=$!
pids+=("$tray_pid")
wait_for 30 item_registered || { cat "$work/tray.out"; fail "the tray's item did not register"; }
wait_for_item 5
entry="$work/home/.config/autostart/vorsel-quibex.desktop"
real_work=$(realpath "$work")
menu_click "Start at Sign-In"
wait_for 10 test -f "$entry" || { cat "$work/tray.out"; fail "no autostart entry written"; }
icon=$(sed -n 's/^Icon=//p' "$entry")
for line in "Type=Application" "Name=Vorsel Quibex" \
    "Exec=\"$real_work/root/usr/bin/vorsel-quibex\" \"--config\" \"$real_work/config/config.ini\"" \
    "Comment=Carries documents from your drop folders to the upload service" \
    "X-GNOME-Autostart-enabled=true"; do
    grep -qxF "$line" "$entry" || { cat "$entry"; fail "the autostart entry lacks: $line"; }
done
[[ "$icon" == "$real_work/root/usr/share/vorsel-quibex/resources/icons/"*.png && -f "$icon" ]] ||
    { cat "$entry"; fail "the autostart entry's icon is not the installed one: $icon"; }
desktop-file-validate "$entry" || { cat "$entry"; fail "the autostart entry is not valid"; }
wait_for 10 menu_has "Don't Start at Sign-In" || fail "the menu still offers to start at sign-in"
menu_click "Don't Start at Sign-In"
wait_for 10 bash -c "! test -e '$entry'" || fail "clicking again left the autostart entry"
menu_click "Exit"
wait_for 20 bash -c "! kill -0 $tray_pid 2>/dev/null" || fail "Exit did not end the tray"
status=0
wait "$tray_pid" || status=$?
[[ $status -eq 0 ]] || { cat "$work/tray.out"; fail "the tray ended with status $status"; }

# The headless user service: the installed program with --headless, restarted after a crash,
# stopped by SIGTERM (which signs the session out). systemd-analyze checks the unit against the
# unpacked program and manual page.
unit="$work/root/usr/lib/systemd/user/vorsel-quibex-headless.service"
for line in "ExecStart=/usr/bin/vorsel-quibex --headless" "Restart=on-failure" "KillSignal=SIGTERM" \
    "WantedBy=default.target"; do
    grep -qxF "$line" "$unit" || fail "the user service lacks: $line"
done
if command -v systemd-analyze >/dev/null; then
    mkdir -p "$work/units" "$work/run"
    chmod 700 "$work/run"
    sed "s|^ExecStart=/usr/bin/vorsel-quibex|ExecStart=$exe|" "$unit" >"$work/units/$(basename "$unit")"
    verdict=$(cd "$work" && MANPATH="$work/root/usr/share/man" XDG_RUNTIME_DIR="$work/run" \
        systemd-analyze --user verify "$work/units/$(basename "$unit")" 2>&1) ||
        fail "systemd-analyze refuses the user service: $verdict"
    [[ -z "$verdict" ]] || fail "systemd-analyze warns about the user service: $verdict"
else
    echo "systemd-analyze is not installed: the user service's unit was not verified"
fi

if [[ -n "$web_deb" ]]; then
    dpkg-deb -x "$web_deb" "$work/root"
    self_test true
fi
echo "debian package: ok ($(basename "$deb")${web_deb:+ and $(basename "$web_deb")})"
