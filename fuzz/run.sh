#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each of them on its seed corpus.
#   fuzz/run.sh                 short run, 5 s per target, in a throw-away corpus (CI)
#   fuzz/run.sh SECONDS [JOBS]  longer run; new inputs are kept in build-fuzz/corpus/<target>,
#                               JOBS targets at a time (default 1)
# A target that crashes or breaks its property leaves its input in build-fuzz/artifacts/ and
# makes the script fail. QUIBEX_WERROR=ON or OFF sets the CMake option of that name (warnings as
# errors) for build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-5}
jobs=${2:-1}
targets=(ini_document manifest acknowledgement retry_marker)

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUIBEX_FUZZ=ON -DQUIBEX_BUILD_TESTS=OFF -DQUIBEX_BUILD_DEVSERVER=OFF \
    ${QUIBEX_WERROR:+-DQUIBEX_WERROR=$QUIBEX_WERROR} >/dev/null
cmake --build build-fuzz --target fuzzers -j2
mkdir -p build-fuzz/artifacts build-fuzz/logs

seed_option=""
if [[ $# -eq 0 ]]; then
    # The short run is a regression check: a fixed seed makes it repeat itself run after run.
    seed_option="-seed=1"
    work_root=$(mktemp -d)
    trap 'rm -rf "$work_root"' EXIT
else
    work_root=build-fuzz/corpus
fi

run_one() {
    local target=$1 work=$work_root/$1
    mkdir -p "$work"
    # New inputs go to the first folder; the seed corpus in the repository is only read.
    build-fuzz/bin/${target}_fuzzer $seed_option -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/${target}-" \
        "$work" "fuzz/corpus/$target" >"build-fuzz/logs/$target.log" 2>&1
}

failed=0
pids=()
for target in "${targets[@]}"; do
    run_one "$target" &
    pids+=($!)
    if (( ${#pids[@]} >= jobs )); then
        wait "${pids[0]}" || failed=1
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done

printf '%-16s %12s %10s %8s %8s %10s\n' target runs exec/s cov ft corpus
for target in "${targets[@]}"; do
    log=build-fuzz/logs/$target.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
    printf '%-16s %12s %10s %8s %8s %10s\n' "$target" "${runs:-?}" "${speed:-?}" "${cov:-?}" \
        "${ft:-?}" "${corp:-?}"
    if grep -qE 'ERROR: (AddressSanitizer|libFuzzer)|PROPERTY FAILED|runtime error' "$log"; then
        echo "--- $target failed:"
        grep -E -A30 'ERROR:|PROPERTY FAILED|runtime error' "$log" | head -60
        failed=1
    fi
done
exit $failed
