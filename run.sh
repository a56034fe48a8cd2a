#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds, starts the reference
# upload service on a free loopback port, signs a demo user in, drops sample files and runs the
# client headless. Ctrl-C stops both. Everything lives below ./demo (delete it to start over).
#   QUIBEX_RUN_SECONDS=N ./run.sh   stops by itself after N seconds (for scripted tries)
#   ./run.sh --tray                 runs the tray application instead (needs a desktop session)
set -euo pipefail
mode=headless
[[ "${1:-}" == "--tray" ]] && mode=tray
cd "$(dirname "$0")"
here=$(pwd)

scripts/setup.sh
if [[ ! -f build/CMakeCache.txt ]]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake -S . -B build -DQUIBEX_BUILD_DEVSERVER=ON >/dev/null
cmake --build build -j2 --target vorsel-quibex quibex-devserver

demo="$here/demo"
root="$demo/upload-root"
mkdir -p "$demo/server" "$demo/core" "$demo/xdg" "$root"
# The demo keeps its configuration, token and logs to itself, never in your own profile.
export XDG_CONFIG_HOME="$demo/xdg" QUIBEX_TOKEN_STORE=file

server_out="$demo/server.out"
build/bin/quibex-devserver --port 0 --data "$demo/server" --auto-approve >"$server_out" 2>"$demo/server.log" &
server_pid=$!
client_pid=""
cleanup() {
    [[ -n "$client_pid" ]] && kill -INT "$client_pid" 2>/dev/null && wait "$client_pid" 2>/dev/null
    kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    true
}
trap cleanup EXIT

for _ in $(seq 1 100); do
    url=$(head -n1 "$server_out" 2>/dev/null | sed -n 's/^listening on //p')
    [[ -n "$url" ]] && break
    sleep 0.1
done
[[ -n "${url:-}" ]] || { echo "run.sh: the upload service did not start (see $demo/server.log)"; exit 1; }

# A build-tree client is a development run: it reads config_dev.ini beside the --config file.
cat >"$demo/core/config_dev.ini" <<INI
[DIRECTORIES]
base_dir = $root

[SETTINGS]
upload_url = $url/uploadservicetest
upload_interval_minutes = 1
INI
: >"$demo/core/config.ini"
client=(build/bin/vorsel-quibex --config "$demo/core/config.ini")

echo "== upload service: $url (received files land in $demo/server/received)"
"${client[@]}" --sign-in demo.user@example.org

inbox="$root/Upload Folders/ToVorsel"
mkdir -p "$inbox"
for n in 1 2 3; do
    printf 'Sample document %s, made %s\n' "$n" "$(date)" >"$inbox/sample-$n.txt"
done
# Files younger than a minute wait; the samples are made old enough to go at once.
touch -d '2 minutes ago' "$inbox"/sample-*.txt

echo "== uploading the sample files now"
"${client[@]}" --upload-now || true

echo
echo "== running the client $([[ $mode == tray ]] && echo "in the system tray" || echo headless); drop more files into:"
echo "     $inbox"
echo "   they are uploaded once they are a minute old, and kept in $root/backup."
echo "   Ctrl-C (or Exit in the tray menu) stops the client; Ctrl-C stops the upload service."
if [[ $mode == tray ]]; then "${client[@]}" & else "${client[@]}" --headless & fi
client_pid=$!
if [[ -n "${QUIBEX_RUN_SECONDS:-}" ]]; then
    sleep "$QUIBEX_RUN_SECONDS"
    exit 0
fi
wait "$client_pid"
