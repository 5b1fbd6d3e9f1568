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
# Every file of the first group is named, in the order they are read.
printf 'error: cannot open %s\n' "$tmp"/empty/{tsr-p1,vksys,vkfix,vksnd,vkzoom,tsr-c1,tsr-c2,tsr-s1,tsr-m1}.bin \
  >"$tmp/want"
echo "error: missing ROM files; see docs/running.md for the expected set" >>"$tmp/want"
cmp -s "$tmp/err" "$tmp/want" || { echo "FAIL cannot-open lines:"; diff "$tmp/want" "$tmp/err"; fail=1; }

# A whole set of the right sizes (zero-filled): the sample ROMs are read last, one by one, and
# then the game runs under its short name.
mkdir "$tmp/set"
zeros() { head -c "$2" /dev/zero >"$tmp/set/$1"; }
zeros tsr-p1.bin 1048576; zeros tsr-p2.bin 2097152
zeros vksys.bin 131072; zeros vkfix.bin 131072; zeros vksnd.bin 131072; zeros vkzoom.bin 65536
for n in 1 2 3 4 5 6 7 8; do zeros tsr-c$n.bin 4096; done
zeros tsr-s1.bin 131072; zeros tsr-m1.bin 131072
for v in 1 2; do
  "$program" --headless --frames 1 --rom-path "$tmp/set" 2>"$tmp/err"; check "without tsr-v$v.bin" 1 $?
  grep -qx "error: cannot open $tmp/set/tsr-v$v.bin" "$tmp/err" || { echo "FAIL sample $v"; cat "$tmp/err"; fail=1; }
  zeros tsr-v$v.bin 4096
done
"$program" --headless --frames 1 --rom-path "$tmp/set" 2>"$tmp/err"; check "whole set" 0 $?
grep -qE "^\[quillon\] tessaroc: [0-9]+ recompiled entry points" "$tmp/err" \
  || { echo "FAIL banner"; cat "$tmp/err"; fail=1; }

"$program" --headless --input "$tmp/none.txt" 2>"$tmp/err"; check "missing script" 1 $?
grep -qx "error: cannot open $tmp/none.txt" "$tmp/err" || { echo "FAIL script message"; fail=1; }

exit $fail
