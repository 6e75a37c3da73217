#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Arrays page and the workspace it opens, as a user meets them, in the X server it is given:
# a source goes through the real clipboard into the editor (Paste from clipboard), the Arrays
# page lists it, [ View Array ] opens the Arrays workspace on it with the picture on the screen,
# the zoom keys Ctrl+1 and Ctrl+= draw it at 1x and 2x, Export picture as PNG (Ctrl+E) saves a
# PNG through the file dialog, and that PNG holds the same pixels as quorvel-convert --decode
# writes for the same source. Runs under openbox when it is installed.
# Usage: check_arrays.sh path/to/quorvel path/to/quorvel-convert
set -u
program=$1
convert_tool=$2
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config  # no window geometry from an earlier run
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; cat "$work/out.log" 2>/dev/null; xwininfo -root -tree 2>/dev/null | grep -E '"(Quorvel|Untitled|Export|Rendered)'; exit 1; }

# A 48 x 32 RGB565 test card whose size the source states, framed by a magenta ring so that its
# size on the screen can be measured.
python3 - "$work/card.c" <<'EOF'
import sys
w, h = 48, 32
values = []
for y in range(h):
    for x in range(w):
        r = x * 31 // (w - 1); g = y * 63 // (h - 1); b = 31 - r if (x // 8 + y // 8) % 2 else 8
        if x in (0, w - 1) or y in (0, h - 1):
            r, g, b = 31, 0, 31
        elif (r, g, b) == (31, 0, 31):
            b = 30
        values.append(r << 11 | g << 5 | b)
lines = ["/* a 48 x 32 test card, RGB565 */", "#define CARD_WIDTH 48", "#define CARD_HEIGHT 32",
         "const uint16_t card[CARD_WIDTH * CARD_HEIGHT] = {"]
lines += ["  " + ", ".join("0x%04X" % v for v in values[i:i + 12]) + "," for i in range(0, len(values), 12)]
lines.append("};")
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
EOF
"$convert_tool" --decode --png "$work/expected.png" "$work/card.c" 2>"$work/convert.log" || fail "quorvel-convert --decode: $(cat "$work/convert.log")"

# until SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds or SECONDS pass.
until_true() {
  local tries=$(($1 * 10))
  shift
  while ! "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}
wm=
if command -v openbox >/dev/null; then
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  wm=1
  # Once it states the work area, openbox has loaded its theme and manages windows.
  wm_running() { xprop -root _NET_WORKAREA 2>/dev/null | grep -q '_NET_WORKAREA(CARDINAL) ='; }
  until_true 30 wm_running || fail "openbox did not finish its start: $(cat "$work/openbox.log")"
fi
"$program" >"$work/out.log" 2>&1 &
pids+=($!)
program_pid=$!

# xdotool takes a regular expression: the title's parentheses are escaped.
window_of() { xdotool search --name "^$(printf '%s' "$1" | sed 's/[][()*.+?^$|]/\\&/g')\$" 2>/dev/null | head -n 1; }
wait_for() {  # a window titled exactly $1, up to ${2:-30} s
  for _ in $(seq $((${2:-30} * 10))); do
    id=$(window_of "$1")
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$program_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# Clicks a point given in the window's client coordinates. The program takes its input in
# order, so a later click lands on what an earlier one opened.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
# Whether the window manager (or, without one, the X server) gives window $1 the keys.
has_focus() {
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] || return 1
  [ -z "$wm" ] || [ "$(printf '%d' "$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*window id # //p')")" = "$1" ]
}

main=$(wait_for "Quorvel v0.6.0.en") || fail "no main window"
# Clicks go where the window is: wait until it is on the screen, centred (a window manager
# frames it first, and the program then centres the frame).
main_placed() {
  local info x y w h
  info=$(xwininfo -id "$main") || return 1
  grep -q 'Map State: IsViewable' <<<"$info" || return 1
  read -r x y w h <<<"$(awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}' <<<"$info")"
  local left=0 right=0 top=0 bottom=0
  if [ -n "$wm" ]; then
    read -r left right top bottom <<<"$(xprop -id "$main" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')"
    [ -n "$bottom" ] || return 1
  fi
  [ $((x - left)) = $(((1280 - w - left - right) / 2)) ] && [ $((y - top)) = $(((1024 - h - top - bottom) / 2)) ]
}
until_true 30 main_placed || fail "the main window is not placed: $(xwininfo -id "$main" | grep -E 'Absolute|Map State')"

# The real clipboard holds the source; xclip serves it until it is read.
xclip -selection clipboard -i <"$work/card.c" &
pids+=($!)
clipboard_ready() { xclip -selection clipboard -o 2>/dev/null | cmp -s - "$work/card.c"; }
until_true 10 clipboard_ready || fail "xclip did not take the clipboard"

# Pages sit below a tab bar 26 pixels high: "Texture Code" is the second tab, "Arrays" the fourth.
click "$main" 144 12                 # Texture Code
click "$main" $((216 + 76)) $((26 + 236))  # Paste from clipboard
click "$main" 298 12                 # Arrays
workspace=""
for _ in 1 2 3; do
  click "$main" $((368 + 76)) $((26 + 213))  # [ View Array ] (the list may still be being read)
  workspace=$(wait_for "Untitled — Quorvel" 10) && break
done
[ -n "$workspace" ] || fail "no workspace window titled 'Untitled — Quorvel'"
echo "workspace: $(xwininfo -id "$workspace" | grep -E 'geometry')"

# The card's magenta frame on the right half of the window (the picture pane; the list's
# thumbnail is on the left), as "width height" of its bounding box.
frame() {
  import -window "$workspace" "$work/shot.png" 2>/dev/null || return 1
  local w
  w=$(identify -format "%w" "$work/shot.png") || return 1
  convert "$work/shot.png" -crop "$((w / 2))x+$((w / 2))+0" +repage -fill black +opaque "#FF00FF" \
    -fill white -opaque "#FF00FF" -trim -format "%w %h" info: 2>/dev/null
}
frame_is() { [ "$(frame)" = "$1" ]; }
# Fitted: larger than 1x, in the card's proportions (from 8x on the grid covers the frame's first
# screen column and row).
fitted() {
  read -r fw fh <<<"$(frame)"
  [ "${fw:-0}" -gt 48 ] && { [ $((fw * 32)) = $((fh * 48)) ] || [ $(((fw + 1) * 32)) = $(((fh + 1) * 48)) ]; }
}
until_true 20 fitted || fail "the card is not fitted to the picture pane: frame $(frame)"

if [ -n "$wm" ]; then xdotool windowactivate "$workspace" 2>/dev/null; else xdotool windowfocus "$workspace"; fi
until_true 10 has_focus "$workspace" || fail "the workspace did not get the keyboard focus"
xdotool key ctrl+1
until_true 10 frame_is "48 32" || fail "Ctrl+1 did not draw the card at 1x: frame $(frame)"
xdotool key ctrl+equal
until_true 10 frame_is "96 64" || fail "Ctrl+= did not zoom to 2x: frame $(frame)"
xdotool key ctrl+e
dialog=$(wait_for "Export the picture as PNG") || fail "Ctrl+E opened no export dialog"
until_true 10 has_focus "$dialog" || fail "the export dialog did not get the keyboard focus"
xdotool type --delay 10 "$work/saved"
xdotool key Return
# Saved once the dialog has gone and the file reads as a PNG.
saved() { ! xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable && identify "$work/saved.png" >/dev/null 2>&1; }
until_true 10 saved || fail "the workspace exported no PNG"
differing=$(compare -metric AE "$work/saved.png" "$work/expected.png" null: 2>&1)
colours=$(identify -format "%k" "$work/saved.png")
size=$(identify -format "%wx%h" "$work/saved.png")
echo "saved PNG: $size, $colours colours, $differing pixels differ from quorvel-convert --decode"
[ "$size" = "48x32" ] || fail "the saved PNG is $size, not 48x32"
[ "$colours" -gt 100 ] || fail "the saved PNG has only $colours colours"
[ "$differing" = "0" ] || fail "$differing pixels differ from quorvel-convert --decode"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
echo "PASS"
