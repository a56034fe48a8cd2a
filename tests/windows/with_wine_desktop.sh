#!/usr/bin/env bash
# Runs a command on a Wine desktop of its own (see wine_desktop.sh):
#   with_wine_desktop.sh COMMAND [ARGS...]
set -euo pipefail
source "$(dirname "$0")/wine_desktop.sh"
start_wine_desktop
status=0
"$@" || status=$?
exit $status
