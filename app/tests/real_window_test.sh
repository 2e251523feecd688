#!/bin/bash
# Opens telvane's real window under Xvfb (the traced build, which prints "call: NAME" for each
# page call): the page must load and make a call, and the X server must see the title
# "Telvane", a page area of 1280x820 with the minimum 960x640 and the icon icons/32x32.png. Leaves a
# screenshot for a person.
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

# What the X server sees: the page area below the menu bar, and the window's icon.
check_main_window

# The icon is icons/32x32.png: its opaque pixels as the X server holds them (ARGB; GDK hands the
# others over premultiplied) equal the file's, as ImageMagick reads it.
png="$(dirname "$0")/../../icons/32x32.png"
convert "$png" -depth 8 rgba:- | od -An -v -tu1 |
  awk '{ for (i = 1; i <= NF; i++) b[n++] = $i }
       END { for (p = 0; p < n / 4; p++) if (b[4 * p + 3] == 255)
               printf "%d 0xff%02x%02x%02x\n", p, b[4 * p], b[4 * p + 1], b[4 * p + 2] }' >"$tmp/icon-file"
xprop -id "$win" -notype -f _NET_WM_ICON 32x ' $0+' _NET_WM_ICON | sed 's/^_NET_WM_ICON //' | tr -d ' ' |
  tr , '\n' | awk 'NR > 2 { print NR - 3, $1 }' >"$tmp/icon-window"
opaque=$(wc -l <"$tmp/icon-file")
[ "$opaque" -ge 512 ] || fail "icons/32x32.png has only $opaque opaque pixels"
same=$(awk 'NR == FNR { want[$1] = $2; next } ($1 in want) && want[$1] == $2 { n++ } END { print n + 0 }' \
  "$tmp/icon-file" "$tmp/icon-window")
[ "$same" -eq "$opaque" ] || fail "the window's icon is not icons/32x32.png: $((opaque - same)) of its $opaque opaque pixels differ"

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
echo "page area ${width}x${height} below a ${menubar} px menu bar, minimum 960x640, title Telvane, the icon of" \
  "icons/32x32.png; calls: $calls; screenshot: $shot"
