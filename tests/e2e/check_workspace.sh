#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `quorvel FILE` with an LVGL RGB565 source, as a new user starts it, under a reparenting window
# manager (openbox): the Arrays workspace opens alone (not the main window) with the picture on
# the screen; a click on the picture selects that pixel's literals in the editor, typed text
# replaces them, the picture follows, and Ctrl+S saves the edited source to the file.
# Prints the time from the start to the picture on the screen.
# Usage: check_workspace.sh path/to/quorvel
set -u
program=$1
work=$(mktemp -d)
pid= wm=
trap 'kill $pid $wm 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; cat "$work/out.log" 2>/dev/null; xwininfo -root -tree 2>/dev/null | grep -E 'Quorvel'; exit 1; }
command -v openbox >/dev/null || { echo "openbox is missing (scripts/setup installs it)"; exit 1; }
export XDG_CONFIG_HOME=$work/config  # no window geometry from an earlier run

# A 32 x 24 magenta card (RGB565 0xF81F, low byte first) with a white first pixel, its format
# and size stated by an LVGL 9 descriptor.
python3 - "$work/card.c" <<'PYEOF'
import sys
w, h = 32, 24
pixels = [0xFFFF] + [0xF81F] * (w * h - 1)
data = []
for p in pixels:
    data += [p & 0xFF, p >> 8]
rows = ["  " + ", ".join("0x%02X" % b for b in data[i:i + 16]) + "," for i in range(0, len(data), 16)]
text = "\n".join(['#include "lvgl.h"', "", "static const uint8_t card_map[] = {"] + rows + ["};", "",
        "const lv_image_dsc_t card = {",
        "  .header.magic = LV_IMAGE_HEADER_MAGIC,",
        "  .header.cf = LV_COLOR_FORMAT_RGB565,",
        "  .header.w = %d," % w, "  .header.h = %d," % h,
        "  .data_size = sizeof(card_map),", "  .data = card_map,", "};", ""])
open(sys.argv[1], "w").write(text)
PYEOF

openbox --sm-disable >"$work/wm.log" 2>&1 &
wm=$!
# openbox names itself on the root window early in its start, and states the work area once it
# manages windows: the program starts after that.
wm_ready=""
for _ in $(seq 300); do
  root=$(xprop -root _NET_SUPPORTING_WM_CHECK _NET_WORKAREA 2>/dev/null)
  if grep -q 'window id' <<<"$root" && grep -q '_NET_WORKAREA(CARDINAL) =' <<<"$root"; then wm_ready=1; break; fi
  sleep 0.1
done
[ -n "$wm_ready" ] || fail "openbox did not finish its start"

# Magenta pixels of a window, as "count width height x y" of their bounding box (in the window).
magenta() {
  import -window "$1" "$work/shot.png" 2>/dev/null || return 1
  convert "$work/shot.png" -fill black +opaque "#FF00FF" -fill white -opaque "#FF00FF" "$work/mask.png" 2>/dev/null
  local count box
  count=$(convert "$work/mask.png" -format "%[fx:int(mean*w*h+0.5)]" info:)
  box=$(convert "$work/mask.png" -trim -format "%w %h %X %Y" info: 2>/dev/null | tr -d '+')
  echo "$count $box"
}

start=$(date +%s%N)
"$program" "$work/card.c" >"$work/out.log" 2>&1 &
pid=$!
window=
for _ in $(seq 300); do  # up to 30 s: a sanitizer build starts slowly
  window=$(xdotool search --name '^card\.c — Quorvel$' 2>/dev/null | head -n 1)
  if [ -n "$window" ]; then
    read -r count bw bh bx by <<<"$(magenta "$window")"
    [ "${count:-0}" -gt 1000 ] && break
  fi
  kill -0 "$pid" 2>/dev/null || fail "the program ended early"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled 'card.c — Quorvel'"
[ "${count:-0}" -gt 1000 ] || fail "the picture is not on the screen ($count magenta pixels)"
shown=$(( ($(date +%s%N) - start) / 1000000 ))
echo "picture on the screen ${shown} ms after the start: $count magenta pixels, ${bw}x${bh} at $bx,$by"
[ -z "$(xdotool search --name '^Quorvel v0\.6\.0\.en$' 2>/dev/null)" ] || fail "the main window opened as well"

# The white first pixel sits at the top left of the magenta box: one pixel's size from it.
pixel=$(( bw / 32 ))
[ "$pixel" -ge 1 ] || fail "the picture is drawn smaller than 32 pixels wide"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" $((bx + pixel + pixel / 2)) $((by + pixel / 2)) click 1
# The click selected the two bytes of pixel (1, 0) in the editor, which has the keyboard now.
xdotool type --delay 20 '0xE0, 0x07'
xdotool key ctrl+s
saved=
for _ in $(seq 100); do
  grep -q '0xFF, 0xFF, 0xE0, 0x07, 0x1F, 0xF8' "$work/card.c" && { saved=1; break; }
  sleep 0.1
done
[ -n "$saved" ] || fail "Ctrl+S did not save the edited pixel: $(sed -n 4p "$work/card.c")"
for _ in $(seq 100); do  # the saved title has no modification mark
  xdotool search --name '^card\.c — Quorvel$' >/dev/null 2>&1 && break
  sleep 0.1
done
# The picture follows the edit: the pixel is green now.
for _ in $(seq 100); do
  import -window "$window" "$work/after.png" 2>/dev/null
  colour=$(convert "$work/after.png" -format "%[hex:p{$((bx + pixel + pixel / 2)),$((by + pixel / 2))}]" info: 2>/dev/null)
  [ "${colour:0:6}" = "00FF00" ] && break
  sleep 0.1
done
[ "${colour:0:6}" = "00FF00" ] || fail "the edited pixel is #$colour on the screen, not green"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "PASS"
