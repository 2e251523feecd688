# Sourced by the real-window tests. window_test_frame gives them a private $tmp, `fail MESSAGE`
# (which shows the end of the program's output, $log) and a cleanup on exit that stops the
# program ($app_pid) and Xvfb ($xvfb_pid).

. "$(dirname "${BASH_SOURCE[0]}")/../scripts/webkit-sandbox.sh"

# Where WebKit's sandbox cannot start, the test skips with the reason (exit 77).
sandbox_or_skip() {
  local why
  why=$(webkit_sandbox_refused) || return 0
  echo "SKIP: $why"
  exit 77
}

# Usage: window_test_frame NAME (the name goes into the temporary directory's).
window_test_frame() {
  tmp=$(mktemp -d "/tmp/tv-$1.XXXXXX")
  xvfb_pid=""
  app_pid=""
  trap window_test_cleanup EXIT
  trap 'exit 1' INT TERM HUP PIPE
}

window_test_cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}

fail() { echo "FAIL: $*"; echo "--- telvane output"; tail -n 40 "$log" 2>/dev/null; exit 1; }

# Usage: await_line PATTERN TENTHS MESSAGE. Waits up to TENTHS tenths of a second for a line of
# the program's output ($log) that matches PATTERN; fails with MESSAGE when none comes, or when the
# program ($app_pid) ends before.
await_line() {
  for _ in $(seq "$2"); do
    grep -q "$1" "$log" && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null || fail "telvane ended early"
  grep -q "$1" "$log" || fail "$3"
}

# Ends the program with SIGTERM; it must go promptly.
end_program() {
  kill -TERM "$app_pid"
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && fail "telvane did not end on SIGTERM"
  wait "$app_pid"
  app_pid=""
}

# A private Xvfb on a display it picks itself; exports DISPLAY.
xvfb_start() {
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.err" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  [ -s "$tmp/display" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.err")"
  export DISPLAY=":$(head -n1 "$tmp/display")"
}

# A throwaway home and XDG directories below $tmp, so nothing of the user's is read or kept.
private_home() {
  mkdir -p "$tmp/run" "$tmp/cache" "$tmp/data" "$tmp/config" "$tmp/home"
  chmod 700 "$tmp/run"
  export XDG_RUNTIME_DIR="$tmp/run" XDG_CACHE_HOME="$tmp/cache" XDG_DATA_HOME="$tmp/data"
  export XDG_CONFIG_HOME="$tmp/config" HOME="$tmp/home" GTK_A11Y=none NO_AT_BRIDGE=1 GSK_RENDERER=cairo
}

# What the X server sees of the main window: title "Telvane", a page area of 1280x820 with the
# minimum 960x640. Without a window manager the X window is the GtkWindow's client area: the
# menu bar on top of the page area, so both sizes carry the same menu bar height. Sets win,
# info, width, height (the page area's) and menubar for the caller.
check_main_window() {
  win=$(xwininfo -root -tree | awk '/"Telvane"/ { print $1; exit }')
  [ -n "$win" ] || fail "no X window titled Telvane"
  info=$(xwininfo -id "$win")
  width=$(awk '/^  Width:/ { print $2 }' <<<"$info")
  local outer=$(awk '/^  Height:/ { print $2 }' <<<"$info")
  menubar=$((outer - 820))
  [ "$menubar" -gt 0 ] && [ "$menubar" -lt 100 ] || fail "window height $outer: no room for a menu bar above 820"
  height=$((outer - menubar))
  [ "$width" = 1280 ] || fail "width $width, expected 1280"
  hints=$(xprop -id "$win" WM_NORMAL_HINTS)
  grep -q "program specified minimum size: 960 by $((640 + menubar))\$" <<<"$hints" ||
    fail "minimum size, expected 960 by 640 + $menubar: $hints"
  xprop -id "$win" _NET_WM_NAME | grep -q '= "Telvane"$' || fail "title: $(xprop -id "$win" _NET_WM_NAME)"
  check_icon "$win" "the main window"
}

# Usage: check_icon WINDOW NAME. The window carries the program's icon for the window list and
# the task switcher: one image of 32 x 32 pixels in _NET_WM_ICON.
check_icon() {
  local icon
  icon=$(xprop -id "$1" -notype -f _NET_WM_ICON 32c ' $0+' _NET_WM_ICON)
  [ "$(tr -cd , <<<"$icon" | wc -c)" -eq $((2 + 32 * 32 - 1)) ] && grep -q '_NET_WM_ICON 32, 32,' <<<"$icon" ||
    fail "$2 carries no icon of 32 x 32: $(cut -c1-80 <<<"$icon")"
}
