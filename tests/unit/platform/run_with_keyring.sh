#!/usr/bin/env bash
# Runs a test binary inside a private D-Bus session with a freshly unlocked GNOME keyring, in a
# temporary HOME, so the user's real keyring is never touched.
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- bash -c '
    eval "$(printf "test-password" | gnome-keyring-daemon --unlock --components=secrets)"
    export QUIBEX_KEYRING_TEST=1
    "$@"
    rc=$?
    [[ -n "${GNOME_KEYRING_PID:-}" ]] && kill "$GNOME_KEYRING_PID" 2>/dev/null
    exit $rc
' bash "$@"
