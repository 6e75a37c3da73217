#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program under a reparenting window manager (openbox) in the X server it is
# given and checks what a user sees there: the main window centred by its outer frame, the
# render window's outer frame against the main window's right frame edge with the top edges
# level, a user's resize of the render window right after it appeared kept, the render window
# grey with white text, no close, minimise or maximise asked of the window manager for it, and a
# render window the window manager minimised or closed coming back at [ View Texture ] and
# [ Compile ].
# Usage: check_window_manager.sh path/to/quorvel [scale factor]   (the screen is 1280 x 1024)
set -u
program=$1
scale=${2:-1}
work=$(mktemp -d)
pid= wm=
trap 'kill $pid $wm 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  cat "$work/out.log" 2>/dev/null
  sed 's/^/openbox: /' "$work/wm.log"
  if ! kill -0 "$wm" 2>/dev/null; then wait "$wm"; echo "openbox has ended (status $?)"; fi
  xprop -root _NET_ACTIVE_WINDOW 2>/dev/null
  xwininfo -root -tree 2>/dev/null | grep -E 'Quorvel|Rendered'
  exit 1
}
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
command -v openbox >/dev/null || { echo "openbox is missing (scripts/setup installs it)"; exit 1; }

openbox --sm-disable >"$work/wm.log" 2>&1 &
wm=$!
# openbox names itself on the root window early in its start, and states the work area once it
# has loaded its theme and manages windows: a window mapped before then may stay unframed.
wm_running() {
  local root
  root=$(xprop -root _NET_SUPPORTING_WM_CHECK _NET_WORKAREA 2>/dev/null)
  grep -q 'window id' <<<"$root" && grep -q '_NET_WORKAREA(CARDINAL) =' <<<"$root"
}
until_true 30 wm_running || fail "openbox did not finish its start"

QT_SCALE_FACTOR=$scale "$program" >"$work/out.log" 2>&1 &
pid=$!

# Pixels on the screen for a size in the program's own pixels, and how far rounding may move an
# edge: the frame's one-pixel border is half a logical pixel at scale 2.
px() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s + 0.5 }'; }
slack=$(awk -v s="$scale" 'BEGIN { printf "%d", (s == int(s) && s == 1) ? 0 : int(s + 0.999) }')
near() { local d=$(($1 - $2)); [ "${d#-}" -le "$slack" ]; }

id_of() { xdotool search --name "^$1\$" 2>/dev/null | head -n 1; }
# Client area on the screen (absolute) and the frame's extents: "w h x y left right top bottom".
geometry() {
  local info ext
  info=$(xwininfo -id "$1") || return 1
  ext=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')
  [ -n "$ext" ] || return 1
  echo "$(awk '/Width:/ {w=$2} /Height:/ {h=$2} /Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print w, h, x, y}' <<<"$info") $ext"
}
viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable' && xprop -id "$1" WM_STATE | grep -q 'window state: Normal'; }
# Whether a window titled "Rendered" is on the screen (Qt may give a window shown again a new id).
render_viewable() {
  local id
  for id in $(xdotool search --name '^Rendered$' 2>/dev/null); do viewable "$id" && return 0; done
  return 1
}

want_render=$(px 128)
for _ in $(seq 300); do  # up to 30 s: a sanitizer build starts slowly
  main_id=$(id_of "Quorvel v0.6.0.en")
  render_id=$(id_of "Rendered")
  if [ -n "$main_id" ] && [ -n "$render_id" ]; then
    main=$(geometry "$main_id") && render=$(geometry "$render_id") && [ "${render%% *}" = "$want_render" ] && break
  fi
  kill -0 "$pid" 2>/dev/null || fail "the program ended early"
  sleep 0.1
done
# The placement is made again once the window manager has framed the windows, and a slow
# (sanitizer) build gets there late: read the frames until the render window stands against the
# main window, or 30 s have passed; the checks below then judge the last reading.
for _ in $(seq 300); do
  sleep 0.1
  main=$(geometry "$main_id") || fail "no framed main window titled 'Quorvel v0.6.0.en'"
  render=$(geometry "$render_id") || fail "no framed render window titled 'Rendered'"
  read -r mw mh mx my ml mr mt mb <<<"$main"
  read -r rw rh rx ry rl rr rt rb <<<"$render"
  # Outer frames.
  mox=$((mx - ml)) moy=$((my - mt)) mow=$((mw + ml + mr)) moh=$((mh + mt + mb))
  rox=$((rx - rl)) roy=$((ry - rt))
  near "$rox" $((mox + mow)) && near "$roy" "$moy" && break
done
echo "scale $scale: main ${mw}x${mh} frame at $mox,$moy ${mow}x${moh}; render ${rw}x${rh} frame at $rox,$roy"

[ "$mw" = "$(px 529)" ] && [ "$mh" = "$(px 327)" ] || fail "main window is ${mw}x${mh}, not $(px 529)x$(px 327)"
[ "$rw" = "$want_render" ] && [ "$rh" = "$want_render" ] || fail "render window is ${rw}x${rh}, not ${want_render}x${want_render}"
near "$mox" $(((1280 - mow) / 2)) && near "$moy" $(((1024 - moh) / 2)) ||
  fail "main window's frame at $mox,$moy is not centred (want $(((1280 - mow) / 2)),$(((1024 - moh) / 2)))"
near "$rox" $((mox + mow)) && near "$roy" "$moy" ||
  fail "render window's frame at $rox,$roy is not against the main window's right frame edge ($((mox + mow)),$moy)"

# The render window asks the window manager for moving and resizing only (Motif hints: flags,
# functions, decorations, ...): no close (0x20), minimise (0x8) or maximise (0x10).
hints=$(xprop -id "$render_id" _MOTIF_WM_HINTS | sed -n 's/.*= //p' | tr -d ',')
read -r flags functions _ <<<"$hints"
[ $((flags & 1)) = 1 ] && [ $((functions & 0x38)) = 0 ] || fail "render window's Motif hints '$hints' allow close, minimise or maximise"

# A user's resize right after the render window has appeared stands: the placement, which may
# still be taking the window manager's late answers to its requests, must not take the user's
# size for one of them and undo it.
user_w=$((rw + 40)) user_h=$((rh + 24))
render_size() { local g; g=$(geometry "$render_id") || return 1; read -r w h _ <<<"$g"; echo "${w}x${h}"; }
render_has_user_size() { [ "$(render_size)" = "${user_w}x${user_h}" ]; }
render_lost_user_size() { ! render_has_user_size; }
xdotool windowsize "$render_id" "$user_w" "$user_h"
# (An undo may come before the user's size is ever read here: then the size is never seen.)
until_true 10 render_has_user_size || fail "the render window did not keep the user's size ${user_w}x${user_h} (it is $(render_size))"
# The placement ends at most 1.5 s after the window's last geometry change: watch the size for
# twice that long, failing at the first reading that differs.
if until_true 3 render_lost_user_size; then
  fail "the user's size ${user_w}x${user_h} of the render window was undone (it is $(render_size))"
fi
echo "the user's resize of the render window to ${user_w}x${user_h} stands"
render=$(geometry "$render_id") || fail "no framed render window titled 'Rendered'"
read -r rw rh rx ry rl rr rt rb <<<"$render"

# Only what lies on the screen of the drawing (the client area's top-left corner, as large as the
# picture): at scale 2 the render window reaches beyond the screen's right edge.
rw=$want_render rh=$want_render
vw=$((rx + rw > 1280 ? 1280 - rx : rw)) vh=$((ry + rh > 1024 ? 1024 - ry : rh))
# The frame may be on the screen before the window's first paint: read it until the paint is there.
shot_painted() {
  import -window root "$work/screen.png" || return 1
  convert "$work/screen.png" -crop "${vw}x${vh}+$rx+$ry" +repage -depth 8 txt:- | tail -n +2 | awk '{print $3}' |
    sort | uniq -c | sort -rn >"$work/colours"
  grey=$(awk '$2 == "#808080" {print $1}' "$work/colours")
  white=$(awk '$2 == "#FFFFFF" {print $1}' "$work/colours")
  [ "${grey:-0}" -gt $((vw * vh * 7 / 10)) ] && [ "${white:-0}" -gt 40 ]
}
until_true 10 shot_painted
[ -n "${QUORVEL_E2E_SHOTS:-}" ] && cp "$work/screen.png" "$QUORVEL_E2E_SHOTS/openbox-scale-$scale.png"
echo "render window pixels on the screen: grey ${grey:-0}, white ${white:-0} of $((vw * vh))"
[ "${grey:-0}" -gt $((vw * vh * 7 / 10)) ] || fail "the render window is not grey"
[ "${white:-0}" -gt 40 ] || fail "no white text on the render window"

# A click on the main window at a point of its own layout (program pixels, client area). The
# program takes its input in order, so a later click lands on what an earlier one opened.
click() { xdotool mousemove --window "$main_id" "$(px "$1")" "$(px "$2")" click 1; }
iconic() { xprop -id "$render_id" WM_STATE | grep -q 'Iconic'; }
render_hidden() { ! render_viewable; }
# The window the window manager has given the focus: what its keys (Alt+F4) act on.
active_window() { printf '%d' "$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*window id # //p')"; }
render_active() { [ "$(active_window)" = "$render_id" ] && [ "$(xdotool getwindowfocus)" = "$render_id" ]; }
page_top=26  # the pages' client area starts below the tab row
click 230 13  # the "Operation" tab

xdotool windowminimize "$render_id"
until_true 5 iconic || fail "the window manager did not minimise the render window"
click 444 $((page_top + 116))  # [ View Texture ]
until_true 10 render_viewable || fail "[ View Texture ] did not bring back the minimised render window"
render_id=$(xdotool search --onlyvisible --name '^Rendered$' | head -n 1)

# Alt+F4 closes the window the window manager holds active: ask it to activate the render window
# and wait until it has, or the key closes whatever had the focus before.
xdotool windowactivate "$render_id" 2>/dev/null
until_true 10 render_active || fail "the window manager did not make the render window active (active: $(active_window), render window: $render_id)"
xdotool key --clearmodifiers alt+F4
until_true 10 render_hidden || fail "the window manager's close (Alt+F4) did not hide the render window"
kill -0 "$pid" 2>/dev/null || fail "the program ended at the render window's close"
click 444 $((page_top + 16))  # [ Compile ]
until_true 10 render_viewable || fail "[ Compile ] did not bring back the closed render window"

kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "PASS"
