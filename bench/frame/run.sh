#!/usr/bin/env bash
# The frame-budget benchmark: run.sh BUILD [BASELINE_BUILD] [--frames N] [--repeats R]
# [--profiles P]. Needs perf (Debian's linux-perf, installed by tools/install-deps.sh) and
# perf_event_paranoid at 2 or below, so that a user's own processes can be sampled.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if ! command -v perf >/dev/null; then
  echo "error: perf is not installed (tools/install-deps.sh installs linux-perf)" >&2
  exit 1
fi
paranoid="$(cat /proc/sys/kernel/perf_event_paranoid 2>/dev/null || echo 2)"
if [ "$paranoid" -gt 2 ]; then
  echo "error: perf_event_paranoid is $paranoid; sampling needs 2 or below" >&2
  exit 1
fi
exec python3 "$here/frame_bench.py" "$@"
