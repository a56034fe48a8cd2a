#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds, and starts the client.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target vorsel-quibex
echo "run.sh: the upload pipeline is not built yet; starting the client as far as it goes."
exec build/bin/vorsel-quibex "$@"
