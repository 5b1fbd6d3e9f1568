#!/usr/bin/env bash
# Installs what is missing, builds Quillon and the demo ROM set, and runs every test.
# Usage: ./run-tests.sh [build-dir] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-deps.sh
build=${1:-build}
shift || true
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
