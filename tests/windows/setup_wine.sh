#!/usr/bin/env bash
# The setup program in a fresh Wine prefix on a desktop with a tray host, against the Linux
# devserver: a silent install (files, Start-menu entry, uninstall entry, Run value); the
# installed console launcher signs in; the installed tray runs; the next version's setup
# upgrades in place while it runs and its start-up check hangs on the service (the tray is
# closed at once without signing out, the files are
# replaced, the new version's tray starts); the uninstaller removes what the setup put there and
# keeps the user's data.
#   setup_wine.sh <Vorsel-Quibex-Setup-vX.Y.Z.exe> <next version's setup> <quibex-devserver>
# QUIBEX_SHOT_DIR=<folder> keeps screenshots.
set -euo pipefail
setup=$1
next_setup=$2
devserver=$3
shots=${QUIBEX_SHOT_DIR:-}
source "$(dirname "$0")/wine_desktop.sh"

work="$desktop_work/setup"
mkdir -p "$work"
setup_exit() {
    local status=$?
    if [[ $status -ne 0 ]]; then
        echo "--- tray output"; cat "$work/tray.out" 2>/dev/null || true
        echo "--- log"; cat "${install_dir:-/nonexistent}"/logs/*.log 2>/dev/null | tail -40 || true
    fi
    desktop_cleanup "$status"
}
trap setup_exit EXIT

start_devserver "$devserver" "$work" --auto-approve

start_wine_desktop --tray-host
install_dir="$(unixpath "$(winvar LOCALAPPDATA)")/Programs/Vorsel Quibex"
shortcut="$(unixpath "$(winvar APPDATA)")/Microsoft/Windows/Start Menu/Programs/Vorsel Quibex.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VorselQuibex'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
program_files=(VorselQuibex.exe VorselQuibex.com "Uninstall Vorsel Quibex.exe" core/config.ini
    core/config_prod.ini resources/locales/en.json resources/locales/nl.json
    resources/icons/icon_idle.png)

# --- a first, silent install
wine "$setup" /S || fail "silent install failed"
for f in "${program_files[@]}"; do
    [[ -f "$install_dir/$f" ]] || fail "not installed: $f"
done
[[ -f "$shortcut" ]] || fail "no Start-menu entry"
[[ "$(reg_value "$uninstall_key" DisplayVersion)" == 1.1.1 ]] || fail "no uninstall entry with the version"
[[ "$(reg_value "$uninstall_key" UninstallString)" == *"Uninstall Vorsel Quibex.exe"* ]] ||
    fail "the uninstall entry names no uninstaller"
[[ "$(reg_value "$run_key" "Vorsel Quibex")" == *'\VorselQuibex.exe"' ]] ||
    fail "no Run value: $(reg_value "$run_key" "Vorsel Quibex")"

# --- the installed program's packaging self-test: its report, byte for byte
self_test_reports() {  # self_test_reports <version>
    rm -f "$work/report.json"
    wine "$install_dir/VorselQuibex.com" --self-test-ui "Z:${work//\//\\}\\report.json" >"$work/selftest.out" 2>&1 ||
        { cat "$work/selftest.out"; fail "the installed program's self-test failed"; }
    printf '{\n  "ok": true,\n  "version": "%s",\n  "tk": true,\n  "auth_html": true,\n  "webview2": false\n}' "$1" >"$work/expected.json"
    cmp "$work/report.json" "$work/expected.json" || fail "self-test report: $(cat "$work/report.json")"
}
self_test_reports 1.1.1

# --- the installed program: a packaged run keeps its settings, token and logs in its folder.
# The deployment's settings go to core/config.ini: keys written into user.ini by hand last only
# until the program saves it.
mkdir -p "$work/drop"
cat >"$install_dir/core/config.ini" <<INI
[DIRECTORIES]
base_dir = Z:${work//\//\\}\\drop

[SETTINGS]
upload_url = $url/uploadservicetest
auth_reprompt_interval = never
INI
wine "$install_dir/VorselQuibex.com" --sign-in setup.user@example.org >"$work/signin.out" 2>&1 ||
    { cat "$work/signin.out"; fail "sign-in through the installed console launcher failed"; }
grep -q TOKEN-SAVED "$work/signin.out" || { cat "$work/signin.out"; fail "no TOKEN-SAVED"; }
[[ -f "$install_dir/token.dpapi" ]] || fail "no token in the install folder"
[[ -f "$install_dir/user.ini" ]] || fail "no user.ini in the install folder"

# The service holds the tray's start-up check for longer than the setup waits for a tray to
# close: the tray must answer the setup's close request while the check still hangs.
curl -sf -X POST -H 'Content-Type: application/json' \
    -d '{"endpoint": "validate", "responses": [{"stall_ms": 30000}]}' "$url/__control/script" \
    >/dev/null || fail "the stall was not scripted"
empty_width=$(panel_width)
start_tray wine "$install_dir/VorselQuibex.exe"
shot installed-tray

# --- an upgrade to the next version in place while the tray runs (its check stalled); this
# time without the start with Windows
rm "$install_dir/core/config.ini"
upgrade_started=$SECONDS
wine "$next_setup" /S /AUTOSTART=0 || fail "silent upgrade failed"
tray_gone() { ! kill -0 "$tray_pid" 2>/dev/null; }
wait_for 30 tray_gone || fail "the running tray was not closed"
echo "the upgrade closed the tray with its check stalled in $((SECONDS - upgrade_started)) s"
# The stalled check was the tray's own, against this test's service.
wait_for 40 grep -q "/api/auth/validate" "$work/server.log" || fail "the tray did not use the test's service"
grep -q "App stopped" "$work/tray.out" || fail "the tray did not stop cleanly"
[[ -f "$install_dir/core/config.ini" ]] || fail "the upgrade did not replace the files"
[[ "$(reg_value "$uninstall_key" DisplayVersion)" == 1.2.0 ]] || fail "the uninstall entry kept the old version"
[[ -z "$(reg_value "$run_key" "Vorsel Quibex")" ]] || fail "/AUTOSTART=0 left the Run value"
[[ -f "$install_dir/token.dpapi" ]] || fail "the upgrade lost the token"
! grep -q "/api/sessions/deactivate" "$work/server.log" || fail "the upgrade signed the user out"
# The tray started again: its window registers with the notification area a second time.
restarted() { [[ $(cat "$install_dir"/logs/*.log | grep -c "Notification area found\|No taskbar yet") -ge 2 ]]; }
wait_for 60 restarted || fail "the tray was not started again after the upgrade"
wait_for 30 icon_docked || fail "the restarted tray's icon did not dock"
shot upgraded-tray
self_test_reports 1.2.0

# --- uninstall: it closes the tray, removes exactly what the setup put there
wine "$install_dir/Uninstall Vorsel Quibex.exe" /S || fail "the uninstaller failed"
# The uninstaller runs on from a copy of itself in the temporary folder, and removes the
# Start-menu entry and its uninstall entry after the files: wait for the last of them.
files_gone() { [[ ! -e "$install_dir/VorselQuibex.exe" && ! -e "$install_dir/Uninstall Vorsel Quibex.exe" ]]; }
uninstalled() { files_gone && [[ ! -e "$shortcut" && -z "$(reg_value "$uninstall_key" DisplayVersion)" ]]; }
wait_for 60 uninstalled || true
files_gone || fail "the program files are still there"
for f in "${program_files[@]}" core resources; do
    [[ ! -e "$install_dir/$f" ]] || fail "left behind: $f"
done
[[ ! -e "$shortcut" ]] || fail "the Start-menu entry is still there"
[[ -z "$(reg_value "$uninstall_key" DisplayVersion)" ]] || fail "the uninstall entry is still there"
for f in user.ini token.dpapi logs; do
    [[ -e "$install_dir/$f" ]] || fail "the user's $f was removed"
done
echo "windows setup: passed"
