#!/bin/bash
# Opens the test host's real window under Xvfb: the page must load and make its calls,
# and the X server must see the title and the page area's size and minimum.
# Usage: window_test.sh HOST OUTDIR   (exit 77 = skipped)
set -u
. "$(dirname "$0")/../../../tests/xvfb.sh"
host=$1
out=$2

command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
for tool in xwininfo xprop import; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
sandbox_or_skip

mkdir -p "$out"
rm -f "$out"/host.log "$out"/host.err "$out"/screenshot.png
tmp=$(mktemp -d /tmp/wv-window-test.XXXXXX)
xvfb_pid=""
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; echo "--- host stdout"; cat "$out/host.log" 2>/dev/null; echo "--- host stderr";
         tail -n 40 "$out/host.err" 2>/dev/null; exit 1; }

xvfb_start
private_home
unset WV_TEST_RESTARTED
# In sanitizer builds: what the system libraries keep until exit is not a leak of ours.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# 1. A failing setup hook ends the program with its message; no page runs.
timeout 30 "$host" --fail-setup >"$out/host.log" 2>"$out/host.err"
status=$?
[ $status -eq 101 ] || fail "failing setup hook: status $status, expected 101"
grep -qx "Failed to setup app: error encountered during setup hook: Component process is already registered" \
  "$out/host.err" || fail "failing setup hook: message missing"
grep -q '^REPORT' "$out/host.log" && fail "failing setup hook: a page ran"

# 2. The real run: the page checks everything, asks for a restart, and checks again.
"$host" --restart >"$out/host.log" 2>"$out/host.err" &
host_pid=$!
for _ in $(seq 600); do
  grep -q '^REPORT {"innerHeight"' "$out/host.log" && break
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q '^REPORT {"innerHeight"' "$out/host.log" || fail "the page did not report after the restart"
grep '^REPORT' "$out/host.log" | grep -vq '"ok":true' && fail "the page reported failed checks"
[ "$(grep -c '^REPORT' "$out/host.log")" -eq 2 ] || fail "expected a report before and after the restart"
[ "$(grep '^STARTED' "$out/host.log" | sort -u | wc -l)" -eq 1 ] && \
  [ "$(grep -c '^STARTED' "$out/host.log")" -eq 2 ] || fail "the restart did not re-execute the same process"
grep -q '^PANEL .*"ok":true' "$out/host.log" || fail "the second window did not pass its checks"
[ "$(cat "$HOME/Downloads/trend log.csv")" = "$(printf 'a,b\n1,2')" ] || fail "the saved download is not in ~/Downloads"

# 3. What the X server sees of the main window.
check_main_window

# The page chose About in the menu: the standard panel shows name and version.
about=""
for _ in $(seq 50); do
  about=$(xwininfo -root -tree | awk '/"About Telvane"/ { print $1; exit }')
  [ -n "$about" ] && break
  sleep 0.1
done
[ -n "$about" ] || fail "no About panel"
check_icon "$about" "the About panel"
sleep 0.5
import -window root "$out/screenshot.png" || fail "screenshot failed"

# 4. Quit in the menu ends the loop in order: the host returns 0.
kill -USR1 "$host_pid"
for _ in $(seq 100); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
wait "$host_pid"
status=$?
host_pid=""
[ $status -eq 0 ] || fail "host ended with status $status"
grep -q '^ENDED 0' "$out/host.log" || fail "host did not end its loop in order"

echo "page area ${width}x${height} below a ${menubar} px menu bar, minimum 960x640, title Telvane; screenshot: $out/screenshot.png"
