#!/usr/bin/env bash
# Runs the built program the way a user does and checks exit statuses and messages.
# Usage: cli_test.sh PROGRAM
set -u
program=$1
fail=0
check() { # name expected-status actual-status
  if [ "$2" != "$3" ]; then echo "FAIL $1: status $3, expected $2"; fail=1; else echo "ok   $1"; fi
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$program" --bogus >"$tmp/out" 2>"$tmp/err"; check "bad option" 2 $?
head -1 "$tmp/err" | grep -qx "usage: $program \[options\]" || { echo "FAIL usage first line"; fail=1; }
[ "$(wc -l <"$tmp/err")" -eq 16 ] || { echo "FAIL usage length"; fail=1; }
[ ! -s "$tmp/out" ] || { echo "FAIL usage went to stdout"; fail=1; }

"$program" --help 2>"$tmp/err"; check "--help" 0 $?
grep -q -- "--mute" "$tmp/err" || { echo "FAIL --help printed no usage"; fail=1; }
"$program" -h 2>/dev/null; check "-h" 0 $?
"$program" --frames 2>/dev/null; check "value missing" 2 $?

mkdir "$tmp/empty"
"$program" --headless --rom-path "$tmp/empty" 2>"$tmp/err"; check "empty ROM directory" 1 $?
tail -1 "$tmp/err" | grep -qx "error: missing ROM files; see docs/running.md for the expected set" \
  || { echo "FAIL missing-ROM line"; cat "$tmp/err"; fail=1; }
grep -c "^error: cannot open $tmp/empty/" "$tmp/err" >/dev/null || { echo "FAIL cannot-open lines"; fail=1; }

"$program" --headless --input "$tmp/none.txt" 2>"$tmp/err"; check "missing script" 1 $?
grep -qx "error: cannot open $tmp/none.txt" "$tmp/err" || { echo "FAIL script message"; fail=1; }

exit $fail
