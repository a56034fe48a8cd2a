#!/bin/sh
# Runs a Windows test program next to the Linux quibex-devserver:
#   with_devserver.sh DEVSERVER COMMAND [ARGS...]
# Starts two servers on free loopback ports, each with a private data folder (one plain that
# confirms every sign-in at once, one with TLS from a CA of its own; both serve a release
# folder), runs COMMAND (normally "wine test.exe ...") with their addresses in the
# environment, and stops both afterwards.
# Wine programs reach the host's 127.0.0.1 directly; Linux paths below resolve through
# Wine's Z: drive.
#   QUIBEX_TEST_DEVSERVER_URL          http://127.0.0.1:PORT
#   QUIBEX_TEST_DEVSERVER_TLS_URL      https://127.0.0.1:PORT
#   QUIBEX_TEST_DEVSERVER_CA           the TLS server's CA certificate (PEM)
#   QUIBEX_TEST_DEVSERVER_RELEASE_DIR  the folder both serve below /software/
set -eu

devserver=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/quibex-wintest.XXXXXX")
plain_pid=
tls_pid=
stop() {
    for pid in $plain_pid $tls_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop EXIT INT TERM

mkdir -p "$work/release"
"$devserver" --port 0 --data "$work/plain" --release-dir "$work/release" --auto-approve \
    >"$work/plain.out" 2>"$work/plain.log" &
plain_pid=$!
"$devserver" --port 0 --data "$work/tls" --release-dir "$work/release" --tls-dir "$work/ca" \
    >"$work/tls.out" 2>"$work/tls.log" &
tls_pid=$!

# The first line on stdout names the address; it comes within a moment or not at all.
address() {
    tries=0
    while [ $tries -lt 200 ]; do
        line=$(head -n 1 "$1" 2>/dev/null || true)
        case $line in
        "listening on "*)
            echo "${line#listening on }"
            return 0
            ;;
        esac
        tries=$((tries + 1))
        sleep 0.05
    done
    echo "with_devserver.sh: $devserver did not start:" >&2
    cat "${1%.out}.log" >&2
    return 1
}
QUIBEX_TEST_DEVSERVER_URL=$(address "$work/plain.out")
QUIBEX_TEST_DEVSERVER_TLS_URL=$(address "$work/tls.out")
QUIBEX_TEST_DEVSERVER_CA=$work/ca/ca.pem
QUIBEX_TEST_DEVSERVER_RELEASE_DIR=$work/release
export QUIBEX_TEST_DEVSERVER_URL QUIBEX_TEST_DEVSERVER_TLS_URL QUIBEX_TEST_DEVSERVER_CA \
    QUIBEX_TEST_DEVSERVER_RELEASE_DIR

status=0
"$@" || status=$?
exit $status
