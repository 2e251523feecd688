#!/bin/bash
# run.sh without a display, sent SIGTERM, SIGHUP or SIGINT while the program runs under its Xvfb:
# it passes the signal on, ends with the program's status, and leaves no process of the run behind,
# Xvfb and the program's own included. With stand-ins for setup.sh and cmake, the real Xvfb, and a
# stand-in for the program (an X client that waits) or, given its path, telvane itself.
# Usage: run_signals_test.sh [TELVANE]   (exit 77 = skipped)
set -u
here=$(cd "$(dirname "$0")" && pwd)
telvane=${1:-}
for tool in Xvfb xauth xdpyinfo; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
. "$here/../../tests/xvfb.sh"
[ -z "$telvane" ] || sandbox_or_skip
window_test_frame run-signals
trap 'for p in $(run_processes); do kill -KILL "$p" 2>/dev/null; done; window_test_cleanup' EXIT
log="$tmp/run.log"

# The tree: run.sh as it is; setup.sh and cmake do nothing; the program is telvane or the stand-in.
mkdir -p "$tmp/tree/scripts" "$tmp/tree/build/app" "$tmp/bin"
cp "$here/../run.sh" "$here/../webkit-sandbox.sh" "$tmp/tree/scripts/"
printf '#!/bin/bash\n' >"$tmp/tree/scripts/setup.sh"
printf '#!/bin/bash\n' >"$tmp/bin/cmake"
if [ -n "$telvane" ]; then
  ln -s "$telvane" "$tmp/tree/build/app/telvane"
else
  printf '#!/bin/bash\nxdpyinfo >/dev/null || exit 9\n: >"$TV_RUN_READY"\nexec sleep 120\n' >"$tmp/tree/build/app/telvane"
fi
chmod +x "$tmp/tree/scripts/setup.sh" "$tmp/bin/cmake" "$tmp/tree/build/app/telvane"
private_home

# Every process of the run carries TV_RUN_MARK in its environment.
run_processes() { grep -lsxz "TV_RUN_MARK=$tmp" /proc/[0-9]*/environ | cut -d/ -f3; }
named() { local p; for p in "$@"; do echo "$p:$(cat "/proc/$p/comm" 2>/dev/null)"; done | tr '\n' ' '; }
# The program is ready: the stand-in says so; telvane has its web process.
ready() {
  if [ -z "$telvane" ]; then [ -e "$tmp/ready" ]; else named $(run_processes) | grep -q ':WebKitWebProces'; fi
}

for sig in TERM HUP INT; do
  rm -f "$tmp/ready"
  # Job control: run.sh gets SIGINT as from a terminal, not ignored as in a background job.
  set -m
  env -u DISPLAY -u WAYLAND_DISPLAY TV_RUN_MARK="$tmp" TV_RUN_READY="$tmp/ready" PATH="$tmp/bin:$PATH" \
    "$tmp/tree/scripts/run.sh" >"$log" 2>&1 &
  app_pid=$!
  set +m
  for _ in $(seq 600); do
    ready && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  ready || fail "SIG$sig: the program did not start under run.sh within 60 s"
  [ -z "$telvane" ] || sleep 2 # the page loads
  before=$(named $(run_processes))
  grep -q ':Xvfb ' <<<"$before" || fail "SIG$sig: no Xvfb among the run's processes: $before"

  kill -s "$sig" "$app_pid"
  for _ in $(seq 150); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && fail "SIG$sig: run.sh still runs 15 s later"
  wait "$app_pid"
  rc=$?
  app_pid=""
  want=$((128 + $(kill -l "$sig")))
  [ "$rc" = "$want" ] || fail "SIG$sig: run.sh ended with $rc, expected $want (the program's own)"
  for _ in $(seq 100); do [ -z "$(run_processes)" ] && break; sleep 0.1; done
  left=$(run_processes)
  [ -z "$left" ] || fail "SIG$sig: left running: $(named $left) (the run had: $before)"
  echo "ok   SIG$sig: run.sh ended with $rc; nothing of the run is left (it had: $before)"
done
