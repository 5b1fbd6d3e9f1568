#!/usr/bin/env bash
# Configures the source tree for a translated game whose misses list is missing: the
# configuration fails with one line that names the list (a build would otherwise stop at make's
# "No rule to make target"). A list that exists configures, and the game's generated units are
# compiled without warnings as errors.
# Usage: game_misses_test.sh SOURCE-DIR
set -u
source=$1
fail=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/roms"
: >"$tmp/listed.misses"

configure() { # build-folder misses
  cmake -S "$source" -B "$tmp/$1" -DQUILLON_GAME_ROMS="$tmp/roms" -DQUILLON_GAME_MISSES="$2" \
    >"$tmp/out" 2>"$tmp/err"
}

configure absent "$tmp/listed.misses;$tmp/absent.misses"
status=$?
[ "$status" -ne 0 ] || { echo "FAIL a missing list configured"; fail=1; }
want="QUILLON_GAME_MISSES names $tmp/absent.misses, which is not a file"
[ "$(grep -c "$want" "$tmp/err")" -eq 1 ] || { echo "FAIL no line for the missing list:"; cat "$tmp/err"; fail=1; }
grep -q "listed.misses" "$tmp/err" && { echo "FAIL the list that exists was named"; fail=1; }

# A folder is no list either; a relative name is taken from the build folder.
configure folder "$tmp/roms"
[ $? -ne 0 ] && grep -q "names $tmp/roms, which is not a file" "$tmp/err" \
  || { echo "FAIL a folder as the list:"; cat "$tmp/err"; fail=1; }
mkdir "$tmp/relative"
cp "$tmp/listed.misses" "$tmp/relative/own.misses"
configure relative "own.misses"
[ $? -eq 0 ] || { echo "FAIL a list beside the build folder:"; cat "$tmp/err"; fail=1; }

configure listed "$tmp/listed.misses"
[ $? -eq 0 ] || { echo "FAIL a list that exists:"; cat "$tmp/err"; fail=1; }
# The generated units of a user's ROM set never turn a warning into an error.
flags="$tmp/listed/generated/tessaroc/CMakeFiles/quillon.dir/flags.make"
grep -q -- "-Wno-error" "$flags" 2>/dev/null \
  || { echo "FAIL the game's generated units are compiled with warnings as errors"; fail=1; }
[ "$fail" -eq 0 ] && echo "ok"
exit $fail
