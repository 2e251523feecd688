#!/bin/bash
# Opens telvane's real window under Xvfb (the traced build, which prints "call: NAME" for each
# page call): the page must load and make a call, and the X server must see the title
# "Telvane" and a page area of 1280x820 with the minimum 960x640. Leaves a screenshot for a person.
# Usage: real_window_test.sh TELVANE_TRACED OUTDIR   (exit 77 = skipped)
set -u
. "$(dirname "$0")/../../tests/xvfb.sh"
app=$1
out=$2

for tool in Xvfb xwininfo xprop import convert; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
sandbox_or_skip

mkdir -p "$out"
shot="$out/real-window.png"
log="$out/real-window.log"
rm -f "$shot" "$log"
window_test_frame real-window

xvfb_start
private_home

"$app" >"$log" 2>&1 &
app_pid=$!

# The page is running once it has made a call (at start: its listeners and the update check).
await_line '^call: ' 450 "the page made no call within 45 s"

# What the X server sees: the page area below the menu bar.
check_main_window

# The page area is plain white until the page has drawn; a drawn page has text and borders,
# hence many colours. Drawing may lag seconds behind the first call.
left=$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$info")
top=$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$info")
view="${width}x${height}+${left}+$((top + menubar))"
colours=0
for _ in $(seq 60); do
  sleep 0.5
  import -window root "$shot" || fail "screenshot failed"
  colours=$(convert "$shot" -crop "$view" +repage -format '%k' info:)
  [ "$colours" -ge 32 ] && break
done
[ "$colours" -ge 32 ] || fail "the page did not draw within 30 s ($colours colours): $shot"
kill -0 "$app_pid" 2>/dev/null || fail "telvane ended while being checked"

end_program

calls=$(grep '^call: ' "$log" | sed 's/^call: //' | sort -u | paste -sd ' ')
echo "page area ${width}x${height} below a ${menubar} px menu bar, minimum 960x640, title Telvane; calls: $calls; screenshot: $shot"
