#!/usr/bin/env bash
# Runs the demo program as a user does, from other folders and after installation, and checks
# the misses list and the inputs that are not regular files.
# Usage: demo_cli_test.sh DEMO-PROGRAM BUILD-DIR
set -u
demo=$1
build=$2
fail=0
check() { # name expected-status actual-status
  if [ "$2" != "$3" ]; then echo "FAIL $1: status $3, expected $2"; fail=1; else echo "ok   $1"; fi
}
has_line() { # name file line
  grep -qxF -- "$3" "$2" || { echo "FAIL $1: no line '$3' in:"; cat "$2"; fail=1; }
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/elsewhere"
cd "$tmp/elsewhere"

# With no ROM path the demo plays its own ROM set, from any folder.
timeout 120 "$demo" --headless --frames 2 2>"$tmp/err"; check "bundled ROM set" 0 $?
grep -qx '\[quillon\] qdemo: [0-9]* recompiled entry points' "$tmp/err" ||
  { echo "FAIL bundled ROM set: no start banner of the translated demo in:"; cat "$tmp/err"; fail=1; }

# Installed, it runs from the prefix's bin/ with the ROM set and the guide beside it.
cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1; check "install" 0 $?
for f in bin/quillon bin/quillon-demo share/doc/quillon/running.md \
    share/quillon/demo-roms/qd-p1.bin share/quillon/demo-roms/vksys.bin; do
  [ -f "$tmp/prefix/$f" ] || { echo "FAIL install: $f missing"; fail=1; }
done
PATH="$tmp/prefix/bin:$PATH" timeout 120 quillon-demo --headless --frames 2 2>"$tmp/err"
check "installed demo from the PATH" 0 $?

# A misses list that cannot be written: reported, status 1, the old list whole.
timeout 120 "$demo" --headless --frames 1 --dump-misses /nonexistent/m.txt 2>"$tmp/err"
check "misses list in a missing folder" 1 $?
has_line "misses list in a missing folder" "$tmp/err" "error: cannot write /nonexistent/m.txt"
for i in $(seq 0 2999); do printf '%06X\n' $((0x1000 + 2 * i)); done >"$tmp/m.txt"
cp "$tmp/m.txt" "$tmp/m.old"
(ulimit -f 8; timeout 120 "$demo" --headless --frames 1 --dump-misses "$tmp/m.txt" 2>"$tmp/err")
check "misses list past the file-size limit" 1 $?
has_line "misses list past the file-size limit" "$tmp/err" "error: cannot write $tmp/m.txt"
cmp -s "$tmp/m.txt" "$tmp/m.old" || { echo "FAIL the old misses list was changed"; fail=1; }
[ "$(ls "$tmp" | grep -c '^m\.txt')" -eq 1 ] || { echo "FAIL files left beside the list"; fail=1; }
timeout 120 "$demo" --headless --frames 1 --dump-misses /dev/zero 2>"$tmp/err"
check "misses list on /dev/zero" 1 $?

# Only regular files are read: a directory or a device as the script, a FIFO as a ROM file.
mkdir "$tmp/script.dir"
for script in "$tmp/script.dir" /dev/zero; do
  timeout 20 "$demo" --headless --frames 1 --input "$script" 2>"$tmp/err"
  check "script $script" 1 $?
  has_line "script $script" "$tmp/err" "error: cannot open $script"
done
mkdir "$tmp/roms"
cp "$build"/demo/roms/* "$tmp/roms/"
rm "$tmp/roms/qd-v1.bin"
mkfifo "$tmp/roms/qd-v1.bin"
timeout 20 "$demo" --headless --frames 1 --rom-path "$tmp/roms" 2>"$tmp/err"
check "FIFO as a sample ROM" 1 $?
has_line "FIFO as a sample ROM" "$tmp/err" "error: cannot open $tmp/roms/qd-v1.bin"

exit $fail
