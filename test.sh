#!/usr/bin/env bash
# Fresh machine to green tests: installs what is missing, builds, runs every test.
#   ./test.sh            setup, build (build/) and its tests, the sanitizer build (build-asan/),
#                        short fuzz runs, then the Windows build (build-win/) with its tests under Wine
#   ./test.sh --quick    build/ and its tests only
set -euo pipefail
cd "$(dirname "$0")"

quick=0
[[ "${1:-}" == "--quick" ]] && quick=1

# How long each phase took, printed at the end (also when one fails): the whole run has to fit
# CI's time limit, and these lines show where the time goes.
phase_lines=()
phase_name=""
phase_start=0
run_start=$SECONDS
begin_phase() { phase_name=$1; phase_start=$SECONDS; }
end_phase() {
    phase_lines+=("test.sh: phase $phase_name took $((SECONDS - phase_start)) s")
    phase_name=""
}
print_phases() {
    [[ -n "$phase_name" ]] && phase_lines+=("test.sh: phase $phase_name stopped after $((SECONDS - phase_start)) s")
    printf '%s\n' "${phase_lines[@]}"
    echo "test.sh: the whole run took $((SECONDS - run_start)) s"
}
trap print_phases EXIT

begin_phase setup
if [[ $quick -eq 1 ]]; then scripts/setup.sh; else scripts/setup.sh --windows; fi
end_phase

run_suite() {
    local dir=$1; shift
    begin_phase "$dir build"
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j2
    end_phase
    begin_phase "$dir tests"
    # Tests that need a Secret Service start their own keyring inside a private D-Bus session.
    (cd "$dir" && ctest --output-on-failure -j2 --timeout 300)
    end_phase
}

run_suite build -DCMAKE_BUILD_TYPE=Debug
if [[ $quick -eq 0 ]]; then
    # Without the web window module: its engine runs a browser inside the sanitized process,
    # which checks nothing of ours and slows the run; the classic windows are checked instead.
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DQUIBEX_SANITIZE=ON -DQUIBEX_WEB_WINDOW=OFF
fi
# Short libFuzzer runs (a few seconds per target) in build-fuzz/; see fuzz/README.md.
if [[ $quick -eq 0 ]]; then
    begin_phase fuzz
    fuzz/run.sh
    end_phase
fi
# The Windows client: cross-built with MinGW, tested under Wine against build/'s devserver.
if [[ $quick -eq 0 ]]; then
    begin_phase "windows build and tests"
    QUIBEX_LINUX_DEVSERVER="$PWD/build/bin/quibex-devserver" scripts/windows-build.sh
    end_phase
fi
echo "test.sh: all tests passed"
