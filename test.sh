#!/usr/bin/env bash
# Fresh machine to green tests: installs what is missing, builds, runs every test.
#   ./test.sh            setup, build (build/) and its tests, the sanitizer build (build-asan/),
#                        short fuzz runs, then the Windows build (build-win/) with its tests under Wine
#   ./test.sh --quick    build/ and its tests only
set -euo pipefail
cd "$(dirname "$0")"

quick=0
[[ "${1:-}" == "--quick" ]] && quick=1

if [[ $quick -eq 1 ]]; then scripts/setup.sh; else scripts/setup.sh --windows; fi

run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j2
    # Tests that need a Secret Service start their own keyring inside a private D-Bus session.
    (cd "$dir" && ctest --output-on-failure -j2 --timeout 300)
}

run_suite build -DCMAKE_BUILD_TYPE=Debug
if [[ $quick -eq 0 ]]; then
    # Without the web window module: its engine runs a browser inside the sanitized process,
    # which checks nothing of ours and slows the run; the classic windows are checked instead.
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DQUIBEX_SANITIZE=ON -DQUIBEX_WEB_WINDOW=OFF
fi
# Short libFuzzer runs (a few seconds per target) in build-fuzz/; see fuzz/README.md.
if [[ $quick -eq 0 ]]; then fuzz/run.sh; fi
# The Windows client: cross-built with MinGW, tested under Wine against build/'s devserver.
if [[ $quick -eq 0 ]]; then
    QUIBEX_LINUX_DEVSERVER="$PWD/build/bin/quibex-devserver" scripts/windows-build.sh
fi
echo "test.sh: all tests passed"
