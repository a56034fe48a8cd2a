#!/usr/bin/env bash
# The tray application idle, signed in, with empty folders, on a virtual desktop: CPU seconds,
# wake-ups (context switches of all its threads) and memory over a quiet spell.
#   bench/tray_idle.sh [SECONDS]   (default 600; build/ must hold vorsel-quibex and quibex-devserver)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
exe=${QUIBEX_EXE:-$PWD/build/bin/vorsel-quibex}
devserver=${QUIBEX_DEVSERVER:-$PWD/build/bin/quibex-devserver}
source tests/gui/desktop_session.sh

start_service_and_sign_in
start_desktop
start_tray
sleep 5  # start-up work (validation, first timing) is not idle time

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$tray_pid/stat"; }
switches() {
    cat /proc/"$tray_pid"/task/*/status |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ {n += $2} END {print n}'
}
cpu0=$(cpu_ticks)
sw0=$(switches)
sleep "$seconds"
cpu1=$(cpu_ticks)
sw1=$(switches)
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$tray_pid/status")
hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$tray_pid/status")
threads=$(ls "/proc/$tray_pid/task" | wc -l)
awk -v c=$((cpu1 - cpu0)) -v t="$ticks" -v s="$seconds" -v w=$((sw1 - sw0)) -v r="$rss" \
    -v h="$hwm" -v n="$threads" 'BEGIN {
    printf "idle %d s: CPU %.2f s, wake-ups %d (%.3f/s), RSS %.1f MiB (peak %.1f MiB), %d threads\n",
        s, c / t, w, w / s, r / 1024, h / 1024, n
}'
