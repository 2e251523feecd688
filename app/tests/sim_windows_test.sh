#!/bin/bash
# The simulator's two real windows under Xvfb (the traced build, which prints "call: NAME" for
# each page call). In the main window a template is picked and started on an ephemeral port by
# pointer and keyboard; the control panel must then open with the title "Device Control Panel",
# a page area of 460x720 and the minimum 380x480. Open Control Panel while it is open keeps one
# window; the panel's Stop closes it; Open Control Panel opens it again. Leaves screenshots of
# both windows for a person to look at.
# Usage: sim_windows_test.sh TELVANE_TRACED OUTDIR   (exit 77 = skipped)
set -u
. "$(dirname "$0")/../../tests/xvfb.sh"
app=$1
out=$2

for tool in Xvfb xwininfo xprop import convert xdotool; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
sandbox_or_skip

mkdir -p "$out"
log="$out/sim-windows.log"
main_shot="$out/sim-windows-main.png"
panel_shot="$out/sim-windows-panel.png"
reopened_shot="$out/sim-windows-panel-reopened.png"
rm -f "$log" "$main_shot" "$panel_shot" "$reopened_shot"
window_test_frame sim-windows

calls() { grep -c "^call: $1\$" "$log"; }
panel_window() { xwininfo -root -tree | awk '/"Device Control Panel"/ { print $1 }'; }
# Waits up to $1 tenths of a second for the command after it to succeed.
wait_until() {
  local n=$1; shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  "$@"
}
calls_reach() { [ "$(calls "$1")" -ge "$2" ]; }
panel_open() { [ -n "$(panel_window)" ]; }
panel_closed() { [ -z "$(panel_window)" ]; }
# A select's open list is a popup window of its own, named after the program.
list_popup() { xwininfo -root -tree | grep -q '"telvane-traced": ("telvane-traced" "telvane-traced")'; }
no_list_popup() { ! list_popup; }
# A drawn page has text and borders, hence many colours; a blank web view has one. The menu
# bar at the top has text of its own and is left out.
drawn() { [ "$(convert "$1" -crop +0+$((menubar + 4)) +repage -format '%k' info:)" -ge 32 ]; }
shoot_drawn() {
  local win=$1 file=$2
  for _ in $(seq 60); do
    import -window "$win" "$file" 2>/dev/null && drawn "$file" && return 0
    sleep 0.5
  done
  return 1
}

check_panel_window() {
  panel=$(panel_window)
  [ "$(wc -w <<<"$panel")" = 1 ] || fail "expected one control panel window, found: ${panel:-none}"
  local info
  info=$(xwininfo -id "$panel")
  # The X window holds the menu bar (as high as the main window's) above the page area.
  local w h
  w=$(awk '/^  Width:/ { print $2 }' <<<"$info")
  h=$(($(awk '/^  Height:/ { print $2 }' <<<"$info") - menubar))
  [ "$w" = 460 ] && [ "$h" = 720 ] || fail "control panel page area ${w}x${h}, expected 460x720"
  xprop -id "$panel" WM_NORMAL_HINTS | grep -q "program specified minimum size: 380 by $((480 + menubar))\$" ||
    fail "control panel minimum size, expected 380 by 480 + $menubar: $(xprop -id "$panel" WM_NORMAL_HINTS)"
  xprop -id "$panel" _NET_WM_NAME | grep -q '= "Device Control Panel"$' ||
    fail "control panel title: $(xprop -id "$panel" _NET_WM_NAME)"
  check_icon "$panel" "the control panel"
}

xvfb_start
private_home

"$app" >"$log" 2>&1 &
app_pid=$!

wait_until 450 grep -q '^call: ' "$log" || fail "the page made no call within 45 s"
check_main_window
shoot_drawn "$win" "$tmp/main.png" || fail "the main window's page did not draw within 30 s"

# Places on the page, below the menu bar: in the main window the template list at the foot of
# the control column and the Open Control Panel button that takes Start Simulation's place; in
# the control panel its Stop button at the right of the header.
select_x=128 select_y=$((menubar + 437))
open_x=128 open_y=$((menubar + 576))
stop_x=415 stop_y=$((menubar + 30))

# The list opens as a popup; the first template is one step down. Then the keyboard: Device ID,
# UDP Port (0, so that the device gets an ephemeral port), Start Simulation.
xdotool mousemove $select_x $select_y click 1
wait_until 100 list_popup || fail "the template list did not open: nothing at $select_x,$select_y?"
xdotool key Down Return
wait_until 50 no_list_popup || fail "the template list did not close"
xdotool key Tab Tab ctrl+a
xdotool type 0
xdotool key Tab Return

wait_until 100 calls_reach sim_start 1 || fail "Start Simulation made no sim_start call"
wait_until 100 calls_reach open_device_panel 1 || fail "no open_device_panel after the start"
wait_until 100 panel_open || fail "no window titled Device Control Panel"
check_panel_window

# Without a window manager both windows sit at the top left; move the panel off the main
# window's button.
xdotool windowmove "$panel" 800 0
shoot_drawn "$panel" "$panel_shot" || fail "the control panel did not draw within 30 s: $panel_shot"
sleep 3.5 # a few ticks: values and their lines
import -window "$panel" "$panel_shot" || fail "screenshot of the control panel failed"
import -window "$win" "$main_shot" || fail "screenshot of the main window failed"

# Open Control Panel while the panel is open brings it forward: still one window.
xdotool mousemove $open_x $open_y click 1
wait_until 100 calls_reach open_device_panel 2 || fail "Open Control Panel made no call"
sleep 2 # a second window, were one made, would be up by now
check_panel_window

# The panel's Stop stops the device and closes the panel.
xdotool mousemove $((800 + stop_x)) $stop_y click 1
wait_until 100 calls_reach sim_stop 1 || fail "the panel's Stop made no sim_stop call"
wait_until 50 panel_closed || fail "the control panel is still open after its Stop"

# The main window still believes the simulation runs; its button opens the panel again.
xdotool mousemove $open_x $open_y click 1
wait_until 100 calls_reach open_device_panel 3 || fail "Open Control Panel made no call"
wait_until 100 panel_open || fail "Open Control Panel opened no window"
check_panel_window
shoot_drawn "$panel" "$reopened_shot" || fail "the reopened control panel did not draw: $reopened_shot"
kill -0 "$app_pid" 2>/dev/null || fail "telvane ended while being checked"

end_program

echo "control panel 460x720, minimum 380x480, title Device Control Panel; opened from the main window" \
  "$(calls open_device_panel) times, one window at a time; screenshots: $main_shot $panel_shot $reopened_shot"
