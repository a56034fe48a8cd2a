#!/usr/bin/env bash
# The Debian packages as a user gets them: built with CPack from the build folder (the program,
# and the web sign-in window where the build has it), checked for their contents, their
# computed dependencies and lintian's verdict, then unpacked into a temporary root where the
# installed program signs in and uploads a dropped file against the devserver and passes its
# packaging self-test on a virtual display, without and with the web sign-in package.
#   debian_package.sh <build folder> <quibex-devserver>
set -euo pipefail
build=$1
devserver=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quibex-deb.XXXXXX")
server_pid=
xvfb_pid=
cleanup() {
    for pid in $server_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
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
    ./usr/share/doc/vorsel-quibex/copyright ./usr/share/man/man1/vorsel-quibex.1.gz; do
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
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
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
if [[ -n "$web_deb" ]]; then
    dpkg-deb -x "$web_deb" "$work/root"
    self_test true
fi
echo "debian package: ok ($(basename "$deb")${web_deb:+ and $(basename "$web_deb")})"
