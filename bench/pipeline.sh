#!/usr/bin/env bash
# Staging 10 000 ready files and scan_pending_files over 100 000 files (goal: each under a
# second), measured with Google Benchmark in build-rel/ on real files in a temp folder.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIBEX_BENCH=ON >/dev/null
cmake --build build-rel -j2 --target pipeline_bench >/dev/null
build-rel/bin/pipeline_bench "$@"
