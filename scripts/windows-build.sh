#!/usr/bin/env bash
# The Windows client: cross-compiles VorselQuibex.exe and the Windows tests with MinGW-w64 in
# build-win/ and runs the tests under Wine in a throw-away prefix.
#   scripts/windows-build.sh              install what is missing, build, run the tests
#   scripts/windows-build.sh --no-tests   build only (build-win/bin/VorselQuibex.exe)
#   scripts/windows-build.sh --tests-only run the tests of an existing build-win/ (./test.sh
#                                         times the build and the tests apart)
# The WinHTTP and end-to-end tests talk to the Linux quibex-devserver on loopback. Name one in
# QUIBEX_LINUX_DEVSERVER (./test.sh passes the one of build/), or one is built in
# build-wincheck/. QUIBEX_WERROR=ON or OFF sets the CMake option of that name (warnings as
# errors) for build-win/.
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=1
build=1
case "${1:-}" in
    --no-tests) run_tests=0 ;;
    --tests-only) build=0 ;;
esac

scripts/setup.sh --windows

devserver=${QUIBEX_LINUX_DEVSERVER:-}
if [[ $build -eq 1 && $run_tests -eq 1 && -z "$devserver" ]]; then
    cmake -S . -B build-wincheck -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIBEX_BUILD_TESTS=OFF \
        >/dev/null
    cmake --build build-wincheck --target quibex-devserver -j2
    devserver=$PWD/build-wincheck/bin/quibex-devserver
fi

if [[ $build -eq 1 ]]; then
    cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=Release -DQUIBEX_LINUX_DEVSERVER="$devserver" \
        ${QUIBEX_WERROR:+-DQUIBEX_WERROR=$QUIBEX_WERROR} >/dev/null
    cmake --build build-win -j2
fi
[[ $run_tests -eq 1 ]] || exit 0
[[ -f build-win/CTestTestfile.cmake ]] || { echo "windows-build.sh: build-win/ is not built" >&2; exit 1; }

# A fresh prefix for every run: nothing from an earlier run or from the user's ~/.wine counts.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/quibex-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all
# Nothing here needs .NET or an HTML engine; without this Wine offers to install both.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# A server that stays up between the tests, and the prefix with Wine's services started once:
# otherwise every test pays the start-up, or Wine's services hold CTest's pipes open.
wineserver -p
wine cmd /c exit
# The whole run takes a few minutes; the outer limit turns anything that still hangs in Wine
# into a failure instead of a stalled CI job.
(cd build-win && timeout --kill-after=10 1200 ctest --output-on-failure -j2 --timeout 300)
