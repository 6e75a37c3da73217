#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program in the X server it is given and checks what a user sees: both
# windows mapped with their titles, the render window against the main window's right edge,
# 128 x 128, grey with white text. Usage: check_windows.sh path/to/quorvel
set -u
program=$1
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT

"$program" >"$work/out.log" 2>&1 &
pid=$!

fail() { echo "FAIL: $*"; cat "$work/out.log"; xwininfo -root -tree 2>/dev/null | grep -E 'Quorvel|Rendered'; exit 1; }

# "Name": ("res" "class")  WxH+X+Y  +absX+absY
geometry_of() { xwininfo -root -tree | grep -F "\"$1\": (\"quorvel\"" | head -n 1 | awk '{for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+x[0-9]+\+/) print $i}'; }

for _ in $(seq 300); do  # up to 30 s: a sanitizer build starts slowly
  main=$(geometry_of "Quorvel v0.6.0.en")
  render=$(geometry_of "Rendered")
  [ -n "$main" ] && [ -n "$render" ] && [ "${render%%+*}" = "128x128" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended early"
  sleep 0.1
done
[ -n "$main" ] || fail "no main window titled 'Quorvel v0.6.0.en'"
[ -n "$render" ] || fail "no render window titled 'Rendered'"
echo "main window: $main, render window: $render"

IFS='x+' read -r mw mh mx my <<<"$main"
IFS='x+' read -r rw rh rx ry <<<"$render"
[ "$mw" = 529 ] && [ "$mh" = 327 ] || fail "main window is ${mw}x${mh}, not 529x327"
[ "$rw" = 128 ] && [ "$rh" = 128 ] || fail "render window is ${rw}x${rh}, not 128x128"
[ "$rx" = $((mx + mw)) ] && [ "$ry" = "$my" ] || fail "render window at $rx,$ry is not against the main window's right edge ($((mx + mw)),$my)"
# Centred on the 1280 x 1024 screen.
[ "$mx" = $(((1280 - mw) / 2)) ] && [ "$my" = $(((1024 - mh) / 2)) ] || fail "main window at $mx,$my is not centred"

# The window may be mapped before its first paint: read the screen until the paint is there.
shot_painted() {
  import -window root -crop "128x128+$rx+$ry" +repage "$work/render.png" || return 1
  convert "$work/render.png" -depth 8 txt:- | tail -n +2 | awk '{print $2}' | sort | uniq -c | sort -rn >"$work/colours"
  grey=$(awk '$2 == "(128,128,128)" {print $1}' "$work/colours")
  white=$(awk '$2 == "(255,255,255)" {print $1}' "$work/colours")
  [ "${grey:-0}" -gt 12000 ] && [ "${white:-0}" -gt 40 ]
}
for _ in $(seq 100); do shot_painted && break; sleep 0.1; done
echo "render window pixels: grey ${grey:-0}, white ${white:-0} of 16384"
[ "${grey:-0}" -gt 12000 ] || fail "the render window is not grey"
[ "${white:-0}" -gt 40 ] || fail "no white text on the render window"
# The text is at the top-left: the bottom half is plain grey.
convert "$work/render.png" -crop 128x64+0+64 +repage -depth 8 txt:- | tail -n +2 | grep -qv '(128,128,128)' && fail "the lower half is not plain grey"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "PASS"
