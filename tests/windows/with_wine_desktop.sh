#!/usr/bin/env bash
# Runs a command on a Wine desktop of its own (see wine_desktop.sh):
#   with_wine_desktop.sh [--dpi DPI] COMMAND [ARGS...]
# --dpi sets the prefix's resolution (LogPixels: 120, 144, 192) before the command runs, on a
# screen large enough for our windows at twice that scale.
set -euo pipefail
source "$(dirname "$0")/wine_desktop.sh"
dpi=
if [[ "${1:-}" == --dpi ]]; then
    dpi=$2
    shift 2
    desktop_screen=2560x1600
fi
start_wine_desktop
[[ -z "$dpi" ]] || set_wine_dpi "$dpi"
status=0
"$@" || status=$?
exit $status
