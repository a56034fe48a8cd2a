#!/usr/bin/env bash
# VorselQuibex.exe end to end on a Wine desktop with a tray host, against the Linux devserver:
# signs in from the terminal, starts the tray application, right-clicks its docked icon,
# chooses "Start Upload" by keyboard, waits for a dropped file with a non-ASCII name to
# arrive, then chooses "Exit": the session ends on the service, the process ends with status
# 0 and the lock file is gone. On the way it switches the start with Windows on and off again in
# the Settings submenu: the prefix's Run value is the one the setup program writes.
#   tray_e2e_wine.sh <VorselQuibex.exe> <quibex-devserver>
# QUIBEX_SHOT_DIR=<folder> keeps screenshots of the icon, the menu and the balloon there.
set -euo pipefail
exe=$1
devserver=$2
shots=${QUIBEX_SHOT_DIR:-}
source "$(dirname "$0")/wine_desktop.sh"

work="$desktop_work/e2e"
mkdir -p "$work/server" "$work/local" "$work/profile" "$work/config"
e2e_exit() {
    local status=$?
    if [[ $status -ne 0 ]]; then
        echo "--- tray output"; cat "$work/tray.out" 2>/dev/null || true
        echo "--- log"; cat "$work"/local/Programs/*/logs/*.log 2>/dev/null | tail -40 || true
    fi
    desktop_cleanup "$status"
}
trap e2e_exit EXIT

start_devserver "$devserver" "$work" --auto-approve

start_wine_desktop --tray-host
empty_width=$(panel_width)

root="$work/Ablage Ü"
inbox="$root/Upload Folders/ToVorsel"
mkdir -p "$inbox"
cat >"$work/config/config.ini" <<INI
[DIRECTORIES]
base_dir = $(winpath "$root")

[SETTINGS]
upload_url = $url/uploadservicetest
auth_reprompt_interval = never
INI
export LOCALAPPDATA=$(winpath "$work/local") USERPROFILE=$(winpath "$work/profile")
client=(wine "$exe" --config "$(winpath "$work/config/config.ini")")

"${client[@]}" --sign-in tray.user@example.org >"$work/signin.out" 2>&1 ||
    { cat "$work/signin.out"; fail "sign-in failed"; }
name="Bericht Müller ü.txt"
echo "tray e2e document" >"$inbox/$name"
touch -d '2 minutes ago' "$inbox/$name"

start_tray "${client[@]}"
sleep 1
shot icon

open_menu
shot menu-signed-in
# The greyed status line ("Signed in as ...") comes first; Win32 menus let the keyboard land
# on a greyed item, so "Start Upload" is the second step down.
xdotool key Down Down Return
# A function, so that every poll looks again.
arrived() { [[ -f "$work/server/received/ToVorsel/$name" ]]; }
wait_for 60 arrived || fail "the dropped file did not reach the service under its name"
sleep 1
shot balloon

# Settings (above "Sign Out" and "Exit"), then its second item after "Check for Updates".
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
toggle_autostart() {
    open_menu
    xdotool key Up Up Up Right
    sleep 0.5
    shot "menu-settings-$1"
    xdotool key Down Return
}
autostart_value() { reg_value "$run_key" "Vorsel Quibex"; }
autostart_is() { [[ "$(autostart_value)" == "$1" ]]; }
toggle_autostart off
wait_for 20 autostart_is "\"$(winpath "$exe")\"" ||
    fail "Enable Auto Start wrote '$(autostart_value)'"
toggle_autostart on
wait_for 20 autostart_is "" || fail "Disable Auto Start left '$(autostart_value)'"

open_menu
shot menu-before-exit
xdotool key Up Return
expect_clean_exit 40
echo "windows tray_e2e: passed"
