#!/bin/bash
# The development build (-DTV_DEV_SERVER=ON) under Xvfb: its main window loads
# http://localhost:1420/ from a small page that dev_page_server.mjs serves on 127.0.0.1:1420,
# whose calls are answered there (a command, listen and an event) as in the embedded page; the
# control panel loads the route #/sim; another origin is refused. Without a server the window
# says so in one line, on standard error too. A plain build (the traced one) sends nothing to that
# port. As root the test runs in a network namespace of its own, so that port 1420 is its own.
# Usage: dev_server_test.sh TELVANE_DEV TELVANE_TRACED OUTDIR   (exit 77 = skipped)
set -u
here=$(cd "$(dirname "$0")" && pwd)
dev_app=$1
plain_app=$2
out=$3

for tool in Xvfb xwininfo import convert node; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
if [ -z "${TV_DEV_TEST_INSIDE:-}" ] && [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null &&
  command -v ip >/dev/null; then
  exec env TV_DEV_TEST_INSIDE=1 unshare --net "$0" "$@"
fi

. "$here/../../tests/xvfb.sh"
sandbox_or_skip
if [ -n "${TV_DEV_TEST_INSIDE:-}" ]; then
  ip link set lo up || { echo "FAIL: cannot bring up lo in the namespace"; exit 1; }
elif (exec 3<>/dev/tcp/127.0.0.1/1420) 2>/dev/null; then
  echo "SKIP: port 1420 is in use here (npm run dev?), and only root gets a network of its own"
  exit 77
fi

mkdir -p "$out"
log="$out/dev-server.log"
served="$out/dev-server-requests.log"
shot="$out/dev-server-no-server.png"
rm -f "$log" "$served" "$shot"
window_test_frame dev-server
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; window_test_cleanup' EXIT

start_server() {
  node "$here/dev_page_server.mjs" >"$served" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do grep -q '^LISTENING' "$served" && return; sleep 0.1; done
  fail "the page server did not start: $(cat "$served")"
}
stop_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null; server_pid=""; }
reported() { grep -qxF "REPORT $1" "$served"; }
await_report() {
  for _ in $(seq 300); do reported "$1" && return; kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  fail "no report \"$1\"; the server saw: $(cat "$served")"
}

xvfb_start
private_home

# 1. The development build with the page server.
start_server
"$dev_app" >"$log" 2>&1 &
app_pid=$!
await_report 'main http://localhost:1420/ sim_status false'
await_report 'event dev-check {"n":1}'
await_report 'panel http://localhost:1420/#/sim sim_status false'
await_report 'stayed http://localhost:1420/'
grep -q '^GET [^ ]* /elsewhere' "$served" && fail "the window loaded another origin's page"
grep '^GET ' "$served" | grep -qv '^GET localhost:1420 /$' && fail "unexpected requests: $(grep '^GET ' "$served")"
panel=$(xwininfo -root -tree | awk '/"Device Control Panel"/ { print $1 }')
[ -n "$panel" ] || fail "no control panel window"
end_program

# 2. No server on the port: one line on standard error, and the same in the window.
stop_server
"$dev_app" >"$log" 2>&1 &
app_pid=$!
line='No development server answers at http://localhost:1420/: start it with npm run dev in ui/.'
await_line "^$line" 300 "no line saying that the development server is missing"
[ "$(grep -c "development server" "$log")" -eq 1 ] || fail "expected one line about the server: $(cat "$log")"
win=$(xwininfo -root -tree | awk '/"Telvane"/ { print $1; exit }')
[ -n "$win" ] || fail "no window titled Telvane"
# The line is drawn below the menu bar (text: many colours; a blank view has one).
drawn=0
for _ in $(seq 40); do
  import -window "$win" "$shot" 2>/dev/null &&
    [ "$(convert "$shot" -crop +0+40 +repage -format '%k' info:)" -ge 8 ] && { drawn=1; break; }
  sleep 0.5
done
[ "$drawn" = 1 ] || fail "the window shows no text: $shot"
end_program

# 3. A plain build with a server on the port: its page runs, and asks that port nothing.
start_server
"$plain_app" >"$log" 2>&1 &
app_pid=$!
await_line '^call: ' 450 "the plain build's page made no call within 45 s"
sleep 2
end_program
grep -q '^GET ' "$served" && fail "the plain build asked the development port: $(grep '^GET ' "$served")"
stop_server

echo "development build: page, command, event and control panel from http://localhost:1420/, another" \
  "origin refused, the missing server said in one line; the plain build never asked port 1420; screenshot: $shot"
