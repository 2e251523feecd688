#!/usr/bin/env bash
# Start-up of the real window against its floor. Interleaved runs under Xvfb of telvane-traced
# (the real window, which prints "call: NAME" for each page call) and of tv_blank_window (a bare
# WebKitGTK 6.0 window of the same page size on an empty page whose script makes one call the same
# way), each timed from process start to its page's first call. Prints each program's median
# [min..max] and the ratio's (one ratio per round, real over blank; the order alternates between
# rounds), then the page's sizes, brotli-compressed as the program embeds them: the first screen's
# script (the scripts index.html loads and preloads), the whole page, and the script of a
# minimal React 19 + Vite page built from the page's own packages.
#   startup-bench.sh [--build DIR] [--rounds N] [--telvane PROGRAM]
# Needs a build with TV_BUILD_TESTS=ON and TV_BUILD_BENCHMARKS=ON, Xvfb and brotli. Run by hand,
# not by CI: the times depend on the machine's load, printed before and after.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
rounds=15
telvane=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --telvane) telvane=$2; shift 2 ;;
    *) echo "usage: startup-bench.sh [--build DIR] [--rounds N] [--telvane PROGRAM]" >&2; exit 2 ;;
  esac
done
telvane=${telvane:-$build/app/telvane-traced}
blank="$build/libs/webview/tv_blank_window"
for p in "$telvane" "$blank"; do
  [ -x "$p" ] || { echo "no $p: build with -DTV_BUILD_TESTS=ON -DTV_BUILD_BENCHMARKS=ON" >&2; exit 1; }
done
for tool in Xvfb brotli; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

. "$root/tests/xvfb.sh"
why=$(webkit_sandbox_refused) && { echo "$why" >&2; exit 1; }
window_test_frame startup-bench
log="$tmp/run.log"
# Its own Xvfb, not xvfb_start's: on a display far above the ones other programs take first, since
# a server in another PID namespace may think this one's lock stale and take its display over; and
# without resets, which a start in the moment the last run's client left would find.
n=$((300 + $$ % 300))
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset 2>"$tmp/xvfb.err" &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$n" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.err")"
export DISPLAY=":$n"
private_home

# Sets elapsed to the seconds from the program's start to its first "call: " line on standard
# error. That goes to a FIFO read here line by line, so the line is seen as it is written.
first_call() {
  local fifo="$tmp/stderr" start line seen=""
  rm -f "$fifo"
  mkfifo "$fifo"
  start=$EPOCHREALTIME
  "$1" >/dev/null 2>"$fifo" &
  app_pid=$!
  exec 4<"$fifo"
  while IFS= read -r -t 60 -u 4 line; do
    echo "$line" >>"$log"
    if [[ $line == call:* ]]; then
      seen=$EPOCHREALTIME
      break
    fi
  done
  # Stop it and let its web processes go before the next run starts.
  kill -TERM "$app_pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  exec 4<&-
  [ -n "$seen" ] || fail "$1 made no page call within 60 s"
  sleep 0.5
  elapsed=$(awk -v a="$start" -v b="$seen" 'BEGIN { printf "%.4f", b - a }')
}

# median [min..max] of the numbers on standard input, with the given printf format.
summary() {
  sort -g | awk -v f="$1" '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf f " [" f ".." f "]\n", m, v[1], v[NR] }'
}

echo "load before: $(uptime)"
: >"$tmp/real" && : >"$tmp/blank" && : >"$tmp/ratio"
# One unmeasured run of each first, so that both start from warm file caches.
first_call "$telvane"
first_call "$blank"
for i in $(seq "$rounds"); do
  if [ $((i % 2)) = 1 ]; then
    first_call "$telvane" && r=$elapsed
    first_call "$blank" && b=$elapsed
  else
    first_call "$blank" && b=$elapsed
    first_call "$telvane" && r=$elapsed
  fi
  echo "$r" >>"$tmp/real"
  echo "$b" >>"$tmp/blank"
  awk -v r="$r" -v b="$b" 'BEGIN { printf "%.4f\n", r / b }' >>"$tmp/ratio"
  printf 'round %d: real %.3f s, blank %.3f s\n' "$i" "$r" "$b"
done
echo "load after: $(uptime)"
echo "real window to first call:  $(summary '%.3f' <"$tmp/real") s"
echo "blank window to first call: $(summary '%.3f' <"$tmp/blank") s"
echo "ratio real/blank:           $(summary '%.2f' <"$tmp/ratio")  (goal: median at most 1.2)"

br() { brotli -q 11 -c "$1" | wc -c; }

# The first screen's script: the scripts index.html loads and preloads.
first_screen() {
  local dist=$1 total=0 f
  for f in $(grep -oE '(src|href)="\./assets/[^"]+\.js"' "$dist/index.html" | sed -E 's/^[a-z]+="\.\/(.*)"$/\1/' | sort -u); do
    total=$((total + $(br "$dist/$f")))
  done
  echo "$total"
}

dist="$build/ui/dist"
if [ -f "$dist/index.html" ]; then
  whole=0
  while IFS= read -r f; do whole=$((whole + $(br "$f"))); done < <(find "$dist" -type f)
  screen=$(first_screen "$dist")

  # A minimal React 19 + Vite page: one heading, built with the page's own packages.
  mini="$tmp/minimal"
  mkdir -p "$mini"
  ln -s "$root/ui/node_modules" "$mini/node_modules"
  cat >"$mini/index.html" <<'EOF'
<!doctype html>
<html lang="en"><head><meta charset="UTF-8" /><title>Minimal</title></head>
<body><div id="root"></div><script type="module" src="/main.tsx"></script></body></html>
EOF
  cat >"$mini/main.tsx" <<'EOF'
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <h1>Hello</h1>
  </StrictMode>,
);
EOF
  cat >"$mini/vite.config.ts" <<'EOF'
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

export default defineConfig({ plugins: [react()], base: "./", logLevel: "warn" });
EOF
  (cd "$mini" && "$root/ui/node_modules/.bin/vite" build >/dev/null)
  minimal=$(first_screen "$mini/dist")
  echo "page files: $(find "$dist" -type f | wc -l), whole page $whole bytes brotli"
  awk -v s="$screen" -v m="$minimal" 'BEGIN {
    printf "first screen script %d bytes brotli, minimal React 19 + Vite page %d: %.2f times (goal: at most 1.3)\n", s, m, s / m }'
else
  echo "no $dist/index.html: the page's sizes need a build with the page (TV_BUILD_UI=ON)"
fi
