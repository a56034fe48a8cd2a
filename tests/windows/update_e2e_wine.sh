#!/usr/bin/env bash
# The update window end to end on a Wine desktop with a tray host, against the Linux
# devserver's HTTPS release host and a stand-in for Windows PowerShell's signature check:
#   1. The tray's "Check for Updates" finds 1.2.0 and starts the update child; Download and
#      Install, both by keyboard, start the test installer after the second check; the
#      information box shows; the child ends and its info file is gone. Then "Exit".
#   2. A child started by hand whose signature check refuses at install time shows
#      "Installation Error", starts nothing, and ends with status 0 when closed.
#   3. A 63-digit checksum fails the download; both buttons work again.
#   4. A download cut short fails; a second try verifies, and only its file remains.
#   update_e2e_wine.sh <vorsel-quibex-e2e.exe> <quibex-devserver> <powershell-stand-in.exe>
#                      <quibex-test-installer.exe>
# QUIBEX_SHOT_DIR=<folder> keeps screenshots of the windows there.
set -euo pipefail
exe=$1
devserver=$2
stand_in=$3
test_installer=$4
shots=${QUIBEX_SHOT_DIR:-}
source "$(dirname "$0")/wine_desktop.sh"

work="$desktop_work/update"
mkdir -p "$work/server" "$work/tls" "$work/release" "$work/local" "$work/profile" "$work/config"
# Where Wine takes LOCALAPPDATA from the prefix rather than from the environment, the logs lie
# in the prefix's user folder.
logs() {
    find "$work/local" "${WINEPREFIX:-$work/none}/drive_c/users" -name 'quibex-*.log' \
        -exec cat {} + 2>/dev/null || true
}
e2e_exit() {
    local status=$?
    if [[ $status -ne 0 ]]; then
        echo "--- tray output"; cat "$work/tray.out" 2>/dev/null || true
        echo "--- child output"; cat "$work"/child*.out 2>/dev/null || true
        echo "--- log"; logs | tail -60
        echo "--- release host"; tail -20 "$work/tls.log" 2>/dev/null || true
    fi
    desktop_cleanup "$status"
}
trap e2e_exit EXIT

start_devserver "$devserver" "$work" --auto-approve
start_release_host "$devserver" "$work"

cp "$test_installer" "$work/Vorsel-Quibex-Setup-v1.2.0.exe"
publish_release "$work/Vorsel-Quibex-Setup-v1.2.0.exe"

start_wine_desktop --tray-host
empty_width=$(panel_width)
install_powershell_stand_in "$stand_in"
untrusted='{"status":"Valid","thumbprint":"1111111111111111111111111111111111111111","timestamped":true}'

cat >"$work/config/config.ini" <<INI
[SETTINGS]
upload_url = $url/uploadservicetest
auth_reprompt_interval = never
INI
mkdir -p "$work/root"
cat >>"$work/config/config.ini" <<INI
[DIRECTORIES]
base_dir = $(winpath "$work/root")
INI
export LOCALAPPDATA=$(winpath "$work/local") USERPROFILE=$(winpath "$work/profile")
export QUIBEX_E2E_RELEASE_URL=$release_url QUIBEX_E2E_RELEASE_CA=$(winpath "$work/ca/ca.pem")
export QUIBEX_TEST_INSTALLER_RECORD=$(winpath "$work/installer-ran.json")
client=(wine "$exe" --config "$(winpath "$work/config/config.ini")")

logged() { logs | grep -qF -- "$1"; }
logged_times() { [[ "$(logs | grep -cF -- "$1")" -ge "$2" ]]; }
info_files() { find "$WINEPREFIX" "$work" -name 'quibex_update_*.json' 2>/dev/null; }

# --- 1. From the tray ---------------------------------------------------------------------
"${client[@]}" --sign-in update.user@example.org >"$work/signin.out" 2>&1 ||
    { cat "$work/signin.out"; fail "sign-in failed"; }
# Checked a moment ago: the start-up check is not due, so only the menu opens the window.
state_dir=$(dirname "$(find "$work/local" "$WINEPREFIX/drive_c/users" -name user.ini | head -n1)")
printf '{"last_checked": "%s"}' "$(date +%Y-%m-%dT%H:%M:%S)" >"$state_dir/update-state.json"
start_tray "${client[@]}"
sleep 1
open_menu
# Exit, Sign Out, Settings; its first item is "Check for Updates".
xdotool key Up Up Up Right Return
wait_for 60 has_window "Vorsel Quibex Update" || fail "the update window did not open"
grep -q "Update dialog subprocess launched" "$work/tray.out" || fail "no update child"
logged "Update dialog - current_version=1.1.1, new_version=1.2.0" || fail "no start-up line"
info_file=$(info_files | head -n1)
[[ -n "$info_file" ]] || fail "no update info file"
sleep 1
shot update-plain
focus "Vorsel Quibex Update"
# Download has the focus.
xdotool key Return
wait_for 60 logged "Update window status: Download verified - ready to install" ||
    fail "the download was not verified"
sleep 1
shot update-verified
# Install has the focus now.
xdotool key Return
wait_for 60 has_window "Update Started" || fail "no information box"
focus "Update Started"
[[ -f "$work/installer-ran.json" ]] || fail "the installer did not start"
grep -q '"arguments":\[\]' "$work/installer-ran.json" || fail "the installer got arguments"
sleep 1
shot update-started
# Modal: the child waits for it.
has_window "Vorsel Quibex Update" || fail "the window closed before the box was dismissed"
xdotool key Return
wait_for 30 no_window "Vorsel Quibex Update" || fail "the window stayed open"
wait_for 10 bash -c "[[ ! -e '$info_file' ]]" || fail "the info file was left behind"
open_menu
xdotool key Up Return
expect_clean_exit 40

# --- 2. The signature refused at install time ------------------------------------------------
rm -f "$work/installer-ran.json"
run_child() {  # run_child <name> <info JSON>: starts the child on a fresh info file
    child_info="$work/quibex_update_$1.json"
    printf '%s' "$2" >"$child_info"
    wine "$exe" --update-mode --info-file "$(winpath "$child_info")" >"$work/child-$1.out" 2>&1 &
    child_pid=$!
    desktop_pids+=("$child_pid")
    wait_for 60 has_window "Vorsel Quibex Update" || fail "the update window of $1 did not open"
    sleep 1
    focus "Vorsel Quibex Update"
}
child_ended() {  # child_ended <status>
    wait_for 30 bash -c "! kill -0 $child_pid 2>/dev/null" || fail "the child did not end"
    local status=0
    wait "$child_pid" || status=$?
    [[ $status -eq $1 ]] || fail "the child ended with $status, not $1"
    [[ ! -e "$child_info" ]] || fail "the info file was left behind"
}
run_child refused "{\"version\": \"1.2.0\", \"downloadUrl\": \"$installer_url\", \"isCritical\": true, \"changelog\": \"Signed installers only.\\nA second line of notes.\"}"
shot update-critical-notes
xdotool key Return
wait_for 60 logged_times "Update window status: Download verified - ready to install" 2 ||
    fail "the second download was not verified"
echo "$untrusted" >"$work/answer.json"
xdotool key Return
wait_for 60 has_window "Installation Error" || fail "no installation error"
sleep 1
focus "Installation Error"
shot update-install-refused
[[ ! -e "$work/installer-ran.json" ]] || fail "an installer with a refused signature started"
xdotool key Return
wait_for 10 no_window "Installation Error" || fail "the error box stayed"
has_window "Vorsel Quibex Update" || fail "the window closed after the refusal"
focus "Vorsel Quibex Update"
# The window's own close command, as its close button gives it.
xdotool key alt+F4
child_ended 0
echo "$trusted_signature" >"$work/answer.json"

# --- 3. A checksum one digit short -------------------------------------------------------------
# The verified installers of 1 and 2 stay where they were downloaded; a refused download
# leaves nothing at all.
downloads() { find "$WINEPREFIX/drive_c" -path '*Temp*' -type f -newer "$work/release/Latest_Versions.txt" \
    ! -name '*.log' ! -name 'quibex_update_*' 2>/dev/null | sort; }
before=$(downloads)
short=$(printf '%063d' 0)
run_child short "{\"version\": \"1.2.0\", \"downloadUrl\": \"$installer_url\", \"checksum\": \"$short\"}"
xdotool key Return
wait_for 60 logged "Update window status: Unable to download and verify the update" ||
    fail "the short checksum did not fail the download"
sleep 1
shot update-checksum-failed
# After the failure the keyboard is back on Download: Return tries again.
xdotool key Return
wait_for 60 logged_times "Update window status: Unable to download and verify the update" 2 ||
    fail "Download did not work a second time"
# Escape is Later: it closes the window.
xdotool key Escape
child_ended 0
[[ "$(downloads)" == "$before" ]] || fail "a refused download left a file behind: $(downloads)"

# --- 4. A download cut short, then a second try ------------------------------------------------
curl -fsS --cacert "$work/ca/ca.pem" -X POST "${release_url/localhost/127.0.0.1}/__control/script" \
    -H 'Content-Type: application/json' \
    -d '{"endpoint": "installer", "responses": [{"reset_after_bytes": 102400}]}' >/dev/null ||
    fail "the release host did not take the script"
before=$(downloads)
run_child cut "{\"version\": \"1.2.0\", \"downloadUrl\": \"$installer_url\"}"
xdotool key Return
wait_for 60 logged_times "Update window status: Unable to download and verify the update" 3 ||
    fail "the cut download did not fail"
# The keyboard is back on Download after the failure: Return tries again.
xdotool key Return
wait_for 60 logged_times "Update window status: Download verified - ready to install" 3 ||
    fail "the second try did not verify"
sleep 1
shot update-second-try
focus "Vorsel Quibex Update"
xdotool key alt+F4
child_ended 0
# Only the verified installer is new; the cut one left nothing.
new=$(comm -13 <(echo "$before") <(downloads))
[[ "$(echo "$new" | grep -c .)" -eq 1 && "$new" == */Vorsel-Quibex-Setup-v1.2.0.exe ]] ||
    fail "the cut download left something behind: $new"
echo "windows update_e2e: passed"
