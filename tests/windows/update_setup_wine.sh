#!/usr/bin/env bash
# The update flow with the real setup program as the installer, in a fresh Wine prefix on a
# desktop with a tray host, against the Linux devserver and its HTTPS release host:
#   1. This version is installed silently and signed in; its tray runs.
#   2. The tray's "Check for Updates" finds the next version; Download and Install in the update
#      window start that version's setup program (no arguments: its wizard shows).
#   3. The wizard, clicked through by keyboard, closes the running tray without signing out (and
#      with it the update child, its box still open), replaces the files, and its finish page
#      starts the new version: its tray docks, and the installed program and the
#      installed-programs entry report the next version.
# The installed VorselQuibex.exe is swapped for the end-to-end build of the same program, whose
# update client talks to the loopback release host; the setup program then replaces it.
#   update_setup_wine.sh <setup> <next version's setup> <vorsel-quibex-e2e.exe>
#                        <powershell-stand-in.exe> <quibex-devserver>
# QUIBEX_SHOT_DIR=<folder> keeps screenshots.
set -euo pipefail
setup=$1
next_setup=$2
e2e_exe=$3
stand_in=$4
devserver=$5
shots=${QUIBEX_SHOT_DIR:-}
source "$(dirname "$0")/wine_desktop.sh"

work="$desktop_work/update-setup"
mkdir -p "$work/drop"
update_exit() {
    local status=$?
    if [[ $status -ne 0 ]]; then
        shot failure
        echo "--- tray output"; cat "$work/tray.out" 2>/dev/null || true
        echo "--- log"; cat "${install_dir:-/nonexistent}"/logs/*.log 2>/dev/null | tail -60 || true
        echo "--- release host"; tail -20 "$work/tls.log" 2>/dev/null || true
    fi
    desktop_cleanup "$status"
}
trap update_exit EXIT

start_devserver "$devserver" "$work" --auto-approve
start_release_host "$devserver" "$work"
publish_release "$next_setup"

start_wine_desktop --tray-host
empty_width=$(panel_width)
install_dir="$(unixpath "$(winvar LOCALAPPDATA)")/Programs/Vorsel Quibex"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VorselQuibex'
installed_version() { reg_value "$uninstall_key" DisplayVersion; }
install_powershell_stand_in "$stand_in"
export QUIBEX_E2E_RELEASE_URL=$release_url QUIBEX_E2E_RELEASE_CA=$(winpath "$work/ca/ca.pem")

logged() { cat "$install_dir"/logs/*.log 2>/dev/null | grep -qF -- "$1"; }

# --- 1. This version, installed, signed in, its tray running ----------------------------------
wine "$setup" /S || fail "silent install failed"
[[ "$(installed_version)" == 1.1.1 ]] || fail "installed: $(installed_version)"
cp "$e2e_exe" "$install_dir/VorselQuibex.exe"
# The deployment's own settings: a packaged run reads them from core/config.ini (user.ini keeps
# only what the user chose). The new version's setup program brings its own copy.
cat >"$install_dir/core/config.ini" <<INI
[DIRECTORIES]
base_dir = $(winpath "$work/drop")

[SETTINGS]
upload_url = $url/uploadservicetest
auth_reprompt_interval = never
INI
wine "$install_dir/VorselQuibex.com" --sign-in update.user@example.org >"$work/signin.out" 2>&1 ||
    { cat "$work/signin.out"; fail "sign-in failed"; }
# Checked a moment ago: the start-up check is not due, so only the menu opens the window.
printf '{"last_checked": "%s"}' "$(date +%Y-%m-%dT%H:%M:%S)" >"$install_dir/update-state.json"
start_tray wine "$install_dir/VorselQuibex.exe"
sleep 1

# --- 2. Check, download, install ----------------------------------------------------------------
check_for_updates() {
    open_menu
    # Exit, Sign Out, Settings; its first item is "Check for Updates".
    xdotool key Up Up Up Right Return
}
# Wine's TLS layer now and then fails the handshakes with the release host (WinHTTP error
# 12157); the program says so in a notice, and the user checks again, once.
failed_checks() { cat "$install_dir"/logs/*.log 2>/dev/null | grep "Manual update check failed" || true; }
for attempt in 1 2; do
    check_for_updates
    window_or_failure() { has_window "Vorsel Quibex Update" || [[ $(failed_checks | grep -c .) -ge $attempt ]]; }
    wait_for 60 window_or_failure || fail "the update window did not open"
    has_window "Vorsel Quibex Update" && break
    echo "check $attempt failed: $(failed_checks | tail -n1)"
    sleep 1
done
if ! has_window "Vorsel Quibex Update"; then
    # Where every handshake of this run fails, the platform's TLS layer keeps the update flow
    # out of reach: skipped, not failed.
    if [[ $(failed_checks | grep -c "error 12157") -ge 2 ]]; then
        echo "skipped: every TLS handshake with the release host failed (WinHTTP error 12157)"
        exit 77
    fi
    fail "the update window did not open"
fi
logged "Update dialog - current_version=1.1.1, new_version=1.2.0" || fail "no start-up line"
sleep 1
focus "Vorsel Quibex Update"
xdotool key Return
verified="Update window status: Download verified - ready to install"
verified_or_failed() { logged "$verified" || logged "Update window status: Unable to download"; }
wait_for 120 verified_or_failed || fail "the download neither ended nor failed"
if ! logged "$verified"; then
    # The same handshake failure, now on the download: Download again (the keyboard is back on
    # it after a failure).
    echo "the first download failed; downloading again"
    xdotool key Return
    wait_for 120 logged "$verified" || fail "the setup program was not downloaded and verified"
fi
sleep 1
xdotool key Return
wait_for 60 has_window "Update Started" || fail "no information box"
# Its title carries a trailing blank after the first page.
wizard="Vorsel Quibex Setup ?"
wait_for 60 has_window "$wizard" || fail "the setup program's wizard did not show"
sleep 1
# The wizard comes up in front of the update window and its box, as it does on Windows, where
# a program started by the foreground program may take the foreground. The user goes on in the
# wizard; closing the tray ends the update child with its box.
shot update-setup-started
kill -0 "$tray_pid" 2>/dev/null || fail "the tray ended before the setup program closed it"

# --- 3. The wizard: welcome, files, finish -----------------------------------------------------
focus "$wizard"
shot wizard-welcome
# "Install" is the welcome page's default button: no page of components stands in between.
xdotool key Return
tray_gone() { ! kill -0 "$tray_pid" 2>/dev/null; }
wait_for 60 tray_gone || fail "the setup program did not close the running tray"
grep -q "App stopped" "$work/tray.out" || fail "the tray did not stop cleanly"
icon_gone() { ! icon_docked; }
wait_for 30 icon_gone || fail "the closed tray's icon stayed in the tray"
wait_for 30 no_window "Update Started" || fail "the update child outlived the tray"
no_window "Vorsel Quibex Update" || fail "the update window outlived the tray"
next_installed() { [[ "$(installed_version)" == 1.2.0 ]]; }
wait_for 60 next_installed || fail "the setup program did not finish: $(installed_version)"
sleep 1
focus "$wizard"
# The files page goes on to the finish page by itself, whose "Run Vorsel Quibex" is ticked, and
# "start when I sign in" as the user left it (on, from the first install); "Finish".
shot wizard-finish
xdotool key Return
wait_for 30 no_window "$wizard" || fail "the wizard stayed open"
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
[[ "$(reg_value "$run_key" "Vorsel Quibex")" == *'\VorselQuibex.exe"' ]] ||
    fail "the finish page's ticked start with Windows left no Run value"
! grep -q "/api/sessions/deactivate" "$work/server.log" || fail "the update signed the user out"
[[ -f "$install_dir/token.dpapi" ]] || fail "the update lost the token"

# The new version's tray started from the finish page: its icon docks again.
wait_for 60 icon_docked || fail "the new version's tray did not dock"
shot updated-tray
wine "$install_dir/VorselQuibex.com" --self-test-ui "$(winpath "$work/report.json")" >"$work/selftest.out" 2>&1 ||
    { cat "$work/selftest.out"; fail "the updated program's self-test failed"; }
grep -q '"version": "1.2.0"' "$work/report.json" || fail "the installed program is not the new one: $(cat "$work/report.json")"
# Its menu answers: Exit ends it.
open_menu
xdotool key Up Return
wait_for 30 icon_gone || fail "Exit did not end the new version's tray"
echo "windows update with setup: passed"
