#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The windowed program's command line where no window may open: --help and --version print and
# end with status 0 without a display; without a display, or with one that cannot be reached,
# the program prints one line saying what is missing and how to start it in a virtual display
# and ends with status 1 (not Qt's abort); an unknown option is a usage error (status 2).
# Usage: check_command_line.sh path/to/quorvel
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# run NAME EXPECTED-STATUS ENV... -- ARGS...: output in $work/NAME.out and .err
run() {
  local name=$1 want=$2 envs=()
  shift 2
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${envs[@]}" "$program" "$@" \
    >"$work/$name.out" 2>"$work/$name.err" </dev/null
  local status=$?
  [ "$status" = "$want" ] || fail "$name: status $status, not $want; stderr: $(cat "$work/$name.err")"
}

for display in none unreachable; do
  envs=()
  [ $display = unreachable ] && envs=(DISPLAY=:987)
  run "no-display-$display" 1 "${envs[@]}" --
  err="$work/no-display-$display.err"
  [ "$(wc -l <"$err")" = 1 ] || fail "no display ($display): not one line: $(cat "$err")"
  grep -q 'xvfb-run -a quorvel' "$err" || fail "no display ($display): the line does not say how to start it: $(cat "$err")"
  [ -s "$work/no-display-$display.out" ] && fail "no display ($display): standard output is not empty"
  echo "no display ($display): $(cat "$err")"
done
grep -q 'DISPLAY is not set' "$work/no-display-none.err" || fail "no display: the line does not say DISPLAY is not set"
grep -q ':987 cannot be reached' "$work/no-display-unreachable.err" || fail "unreachable display: the line does not name it"

run version 0 -- --version
grep -qxE 'quorvel [0-9]+\.[0-9]+\.[0-9]+' "$work/version.out" || fail "--version printed: $(cat "$work/version.out")"
run help 0 -- --help
grep -q '^Usage: quorvel ' "$work/help.out" || fail "--help printed no usage"
run help-short 0 -- -h
cmp -s "$work/help.out" "$work/help-short.out" || fail "-h and --help differ"
run help-after-file 0 -- some.c --help
for name in version help help-short; do [ -s "$work/$name.err" ] && fail "$name wrote to standard error"; done

run unknown-option 2 QT_QPA_PLATFORM=offscreen -- --frobnicate
grep -q "unknown option '--frobnicate'" "$work/unknown-option.err" || fail "unknown option: $(cat "$work/unknown-option.err")"
run two-files 2 QT_QPA_PLATFORM=offscreen -- a.c b.c

[ $failed = 0 ] && echo PASS
exit $failed
