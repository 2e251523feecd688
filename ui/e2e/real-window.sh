#!/usr/bin/env bash
# Smoke run of the real window: starts telvane under a private Xvfb display, waits for the
# page to draw and saves a screenshot of the screen for a person to look at.
# Usage: e2e/real-window.sh [path/to/telvane] [out.png] [WIDTHxHEIGHT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=${1:-${TELVANE:-$here/../../build/app/telvane}}
out=${2:-$here/../test-results/screens/real-window.png}
size=${3:-1280x820}
settle=${SETTLE_SECONDS:-6}

[[ -x $app ]] || { echo "telvane not found at $app" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
tmp=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# A display number nobody holds.
display=""
for n in $(seq 90 120); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=":$n"; break; fi
done
[[ -n $display ]] || { echo "no free X display" >&2; exit 1; }

Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done

mkdir -p "$tmp/run" "$tmp/cache" "$tmp/data" "$tmp/home"
chmod 700 "$tmp/run"
DISPLAY=$display XDG_RUNTIME_DIR=$tmp/run XDG_CACHE_HOME=$tmp/cache XDG_DATA_HOME=$tmp/data \
  HOME=$tmp/home GTK_A11Y=none GSK_RENDERER=cairo \
  "$app" >"$tmp/app.log" 2>&1 &
app_pid=$!

sleep "$settle"
if ! kill -0 "$app_pid" 2>/dev/null; then
  echo "telvane ended early:" >&2; cat "$tmp/app.log" >&2; exit 1
fi
DISPLAY=$display import -window root "$out"
echo "screenshot: $out"
