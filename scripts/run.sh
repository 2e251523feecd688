#!/usr/bin/env bash
# Installs what is missing, builds and starts Telvane. Without a display it runs under Xvfb.
# Where WebKit's sandbox cannot start, it says why before installing anything and exits 3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/webkit-sandbox.sh"
if why=$(webkit_sandbox_refused); then
  echo "Telvane cannot start here: $why" >&2
  exit 3
fi
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_WERROR=ON -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$root/build" --target telvane telvane-update-swap
exe="$root/build/app/telvane"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe"
fi

# Without a display this script stays the parent of Telvane and of a private Xvfb: SIGTERM, SIGHUP
# and SIGINT go on to Telvane, and Xvfb ends after it, however it ends. Both run in process groups
# of their own, so that a signal from the terminal reaches only this script, which passes it on.
echo "No display found: running Telvane under Xvfb (a free virtual display, nothing is visible)."
dir=$(mktemp -d "${TMPDIR:-/tmp}/telvane-xvfb.XXXXXX")
xvfb="" app=""
cleanup() {
  local pid
  for pid in $app $xvfb; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
}
trap cleanup EXIT
# Before Telvane runs, a signal ends the script (and so Xvfb).
pass_on() { if [ -n "$app" ]; then kill -s "$1" "$app" 2>/dev/null || true; else exit $((128 + $2)); fi; }
trap 'pass_on TERM 15' TERM
trap 'pass_on HUP 1' HUP
trap 'pass_on INT 2' INT

# Only holders of the cookie may use the display. The first free display number from 99 on, as
# xvfb-run picks it; another server that takes it first makes this one fail, and the next is tried.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
for n in $(seq 99 199); do
  [ ! -e "/tmp/.X$n-lock" ] || continue
  xauth -q -f "$dir/auth" add ":$n" MIT-MAGIC-COOKIE-1 "$cookie"
  set -m
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp -auth "$dir/auth" -displayfd 3 3>"$dir/ready" 2>"$dir/xvfb.log" &
  xvfb=$!
  set +m
  for _ in $(seq 100); do
    [ ! -s "$dir/ready" ] && kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [ ! -s "$dir/ready" ] || break
  kill -TERM "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
done
[ -n "$xvfb" ] || { echo "Xvfb did not start: $(tail -n 3 "$dir/xvfb.log" 2>/dev/null)" >&2; exit 1; }

set -m
DISPLAY=":$n" XAUTHORITY="$dir/auth" "$exe" &
app=$!
set +m
# A signal cuts wait short; Telvane's own status is kept for the last one.
while kill -0 "$app" 2>/dev/null; do wait "$app" || true; done
status=0
wait "$app" || status=$?
app=""
exit "$status"
