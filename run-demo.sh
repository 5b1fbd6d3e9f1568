#!/usr/bin/env bash
# Installs what is missing, builds Quillon and the bundled demo ROM set, and plays the demo in a
# window. Extra arguments go to the program (for example --headless --frames 600).
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
exec build/quillon-demo --rom-path build/demo/roms "$@"
