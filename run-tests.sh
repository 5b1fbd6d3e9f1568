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
# The tests put their temporary files under $TMPDIR and remove them; they run with it set to a
# fresh folder, which must be empty again afterwards (a virtual X server may leave .X11-unix).
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
TMPDIR=$tmp ctest --test-dir "$build" --output-on-failure -j"$(nproc)" || status=$?
left=$(cd "$tmp" && find . -mindepth 1 ! -path ./.X11-unix ! -path './.X11-unix/*' | sort)
if [ -n "$left" ]; then
  count=$(printf '%s\n' "$left" | wc -l)
  echo "error: the tests left $count files and folders in their temporary folder:" >&2
  printf '%s\n' "$left" | sed -n '1,100p' >&2
  [ "$count" -le 100 ] || echo "... and $((count - 100)) more" >&2
  status=1
fi
exit $status
