#!/usr/bin/env bash
# Fresh machine to green tests: installs what is missing, builds, runs every test.
#   ./test.sh            setup, build (build/), all tests, then the sanitizer build (build-asan/)
#   ./test.sh --quick    build/ and its tests only
set -euo pipefail
cd "$(dirname "$0")"

quick=0
[[ "${1:-}" == "--quick" ]] && quick=1

scripts/setup.sh

run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j2
    # Tests that need a Secret Service start their own keyring inside a private D-Bus session.
    (cd "$dir" && ctest --output-on-failure -j2 --timeout 300)
}

run_suite build -DCMAKE_BUILD_TYPE=Debug
if [[ $quick -eq 0 ]]; then
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DQUIBEX_SANITIZE=ON
fi
# Short libFuzzer runs (a few seconds per target) in build-fuzz/; see fuzz/README.md.
if [[ $quick -eq 0 ]]; then fuzz/run.sh; fi
# The Windows client (MinGW + Wine) has a command of its own, scripts/windows-build.sh; it is not
# part of this run yet.
echo "test.sh: all tests passed"
