#!/usr/bin/env bash
# Fresh machine to green tests: installs what is missing, builds, runs every test.
#   ./test.sh          the format check, the Debug build (build/) and its tests, and side by side
#                      with them two runs that write their output to logs of their own:
#                        windows    the Windows build (build-win/) and its tests under Wine
#                                   (log: build-win/test-sh.log)
#                        sanitizer  the sanitizer build (build-asan/) and its tests, then the
#                                   short fuzz runs (log: build-asan/test-sh.log)
#   ./test.sh --quick  the format check, build/ and its tests only
# With CI set (CI=true, as .ci/run has it) every build treats warnings as errors;
# QUIBEX_WERROR=ON or OFF says so directly. At the end it prints how long each phase took and
# names what failed, with the whole log of a side run that failed; any failure fails the run.
set -euo pipefail
cd "$(dirname "$0")"

case "${CI:-}" in "" | 0 | false | no | off) werror=OFF ;; *) werror=ON ;; esac
werror=${QUIBEX_WERROR:-$werror}
# The builds of a side run yield to the tests that run meanwhile: those wait on deadlines.
build_nice=()

# phase NAME COMMAND...: runs one command and notes how long it took in $phases, and its name
# in $failed when it fails. The command is a program or a chain joined with &&: errexit does
# not reach into a function called as a condition.
phase() {
    local name=$1 start=$SECONDS status=0
    shift
    "$@" || status=$?
    if [[ $status -eq 0 ]]; then
        echo "test.sh: phase $name took $((SECONDS - start)) s" >>"$phases"
    else
        echo "test.sh: phase $name FAILED after $((SECONDS - start)) s" >>"$phases"
        echo "$name" >>"$failed"
    fi
    return $status
}

# lld links the test executables several times faster than the default linker.
configure_and_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DQUIBEX_WERROR="$werror" -DQUIBEX_LINKER=lld "$@" >/dev/null &&
        "${build_nice[@]}" cmake --build "$dir" -j2
}

run_ctest() {
    # Tests that need a Secret Service start their own keyring inside a private D-Bus session.
    (cd "$1" && ctest --output-on-failure -j2 --timeout 300)
}

# The sanitizer build builds what it checks: the program and the tests that use it. The
# devserver and its own tests are built and run in build/ only, and the tests here talk to
# build/'s devserver; the tools are not built. Without the web window module: its engine runs a
# browser inside the sanitized process, which checks nothing of ours and slows the run; the
# classic windows are checked instead.
sanitizer_run() {
    local status=0
    if phase "sanitizer build" configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug \
        -DQUIBEX_SANITIZE=ON -DQUIBEX_WEB_WINDOW=OFF -DQUIBEX_BUILD_TOOLS=OFF \
        -DQUIBEX_DEVSERVER_EXECUTABLE="$PWD/build/bin/quibex-devserver"; then
        phase "sanitizer tests" run_ctest build-asan || status=1
    else
        status=1
    fi
    # Short libFuzzer runs (a few seconds per target) in build-fuzz/; see fuzz/README.md.
    phase fuzz env QUIBEX_WERROR="$werror" fuzz/run.sh || status=1
    return $status
}

# The Windows client, cross-built with MinGW and tested under Wine against build/'s devserver.
windows_run() {
    export QUIBEX_LINUX_DEVSERVER="$PWD/build/bin/quibex-devserver" QUIBEX_WERROR="$werror"
    phase "Windows build" "${build_nice[@]}" scripts/windows-build.sh --no-tests &&
        phase "Windows tests" scripts/windows-build.sh --tests-only
}

# A side run: ./test.sh --side NAME, started by the main run below, which hands over the folder
# for the phase notes in QUIBEX_TEST_STATE.
if [[ "${1:-}" == "--side" ]]; then
    phases=$QUIBEX_TEST_STATE/$2.phases
    failed=$QUIBEX_TEST_STATE/$2.failed
    build_nice=(nice -n 10)
    "${2}_run"
    exit
fi

quick=0
[[ "${1:-}" == "--quick" ]] && quick=1
state=$(mktemp -d "${TMPDIR:-/tmp}/quibex-test-sh.XXXXXX")
phases=$state/main.phases
failed=$state/main.failed
: >"$phases"
: >"$failed"
sides=()
declare -A side_pid side_log
cleanup() {
    # Ctrl-C, or an end before the side runs are done: they end too (each is a session and
    # process group of its own).
    local name
    for name in "${sides[@]}"; do
        kill -TERM -- "-${side_pid[$name]}" 2>/dev/null || true
    done
    rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
run_start=$SECONDS

# start_side NAME LOG: ./test.sh --side NAME in the background, its output in LOG.
start_side() {
    local name=$1 log=$2
    mkdir -p "$(dirname "$log")"
    : >"$state/$name.phases"
    : >"$state/$name.failed"
    QUIBEX_TEST_STATE=$state setsid ./test.sh --side "$name" >"$log" 2>&1 </dev/null &
    sides+=("$name")
    side_pid[$name]=$!
    side_log[$name]=$log
    echo "test.sh: the $name run started; its output goes to $log"
}

finish() {
    local name status
    for name in "${sides[@]}"; do
        status=0
        wait "${side_pid[$name]}" || status=$?
        # A side run that ended badly without a failed phase (killed, say) failed all the same.
        if [[ $status -ne 0 && ! -s "$state/$name.failed" ]]; then
            echo "$name run (exit status $status)" >>"$state/$name.failed"
        fi
    done
    for name in "${sides[@]}"; do
        echo
        if [[ -s "$state/$name.failed" ]]; then
            echo "======== the $name run FAILED; its whole log (${side_log[$name]}):"
            cat "${side_log[$name]}"
            echo "======== end of the $name run's log"
        else
            echo "======== the $name run passed (log: ${side_log[$name]}):"
            grep -E 'tests passed|tests failed|Total Test time' "${side_log[$name]}" || true
        fi
    done
    echo
    cat "$phases"
    for name in "${sides[@]}"; do cat "$state/$name.phases"; done
    echo "test.sh: the whole run took $((SECONDS - run_start)) s"
    local what notes=("$failed")
    for name in "${sides[@]}"; do notes+=("$state/$name.failed"); done
    what=$(cat "${notes[@]}" | paste -sd, | sed 's/,/, /g')
    if [[ -n "$what" ]]; then
        echo "test.sh: FAILED: $what"
        exit 1
    fi
    echo "test.sh: all tests passed"
    exit 0
}

if [[ $quick -eq 1 ]]; then
    phase setup scripts/setup.sh || finish
else
    phase setup scripts/setup.sh --windows || finish
fi
# It takes seconds; a failure is named at the end, and the builds and tests run all the same.
phase format scripts/check-format.sh || true
# build/ first: the side runs use its devserver.
phase "Debug build" configure_and_build build -DCMAKE_BUILD_TYPE=Debug || finish
if [[ $quick -eq 0 ]]; then
    # Its tests mostly wait for Wine: the longest side run starts first.
    start_side windows build-win/test-sh.log
fi
phase "Debug tests" run_ctest build || true
if [[ $quick -eq 0 ]]; then
    start_side sanitizer build-asan/test-sh.log
fi
finish
