#!/usr/bin/env bash
# Resident memory of telvane-headless across repeated discoveries under an I-Am flood: the host
# runs in a network namespace of its own, a flood of I-Ams (more instances than discovery keeps)
# comes from a second one behind a veth pair, and `discover` is called over HTTP again and again.
# Prints the host's VmRSS at start, after each discovery and a few seconds after the last.
#   discovery-memory.sh [--build DIR | --headless PROGRAM] [--runs N] [--secs S]
# Needs root (ip netns). Not part of CI: the figures depend on the machine's allocator and cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
headless="$root/build/app/telvane-headless"
runs=60
secs=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build) headless=$2/app/telvane-headless; shift 2 ;;
    --headless) headless=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --secs) secs=$2; shift 2 ;;
    *) echo "usage: discovery-memory.sh [--build DIR | --headless PROGRAM] [--runs N] [--secs S]" >&2; exit 2 ;;
  esac
done
[ -x "$headless" ] || { echo "no $headless: build first" >&2; exit 1; }
[ "$(id -u)" = 0 ] || { echo "needs root (ip netns)" >&2; exit 1; }

host_ns="tvmem-$$-host"
peer_ns="tvmem-$$-peer"
work=$(mktemp -d)
host_pid=""
flood_pid=""
cleanup() {
  [ -n "$flood_pid" ] && kill "$flood_pid" 2>/dev/null || true
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  ip netns del "$peer_ns" 2>/dev/null || true
  ip netns del "$host_ns" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$host_ns"
ip netns add "$peer_ns"
ip -n "$host_ns" link set lo up
ip -n "$peer_ns" link set lo up
ip -n "$host_ns" link add tvA type veth peer name tvB netns "$peer_ns"
ip -n "$host_ns" addr add 10.251.0.1/24 broadcast 10.251.0.255 dev tvA
ip -n "$peer_ns" addr add 10.251.0.2/24 broadcast 10.251.0.255 dev tvB
ip -n "$host_ns" link set tvA up
ip -n "$peer_ns" link set tvB up

ip netns exec "$host_ns" "$headless" --port 0 >"$work/host.out" 2>"$work/host.err" &
host_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's|^listening on http://127.0.0.1:\([0-9]*\)$|\1|p' "$work/host.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "telvane-headless did not start" >&2; cat "$work/host.err" >&2; exit 1; }

# I-Ams of 15,000 instances in turn to the host's port 47808, as fast as one process sends them,
# for at most the whole measurement's length.
flood_secs=$(( (runs * (secs + 1)) + 30 ))
ip netns exec "$peer_ns" python3 - "$flood_secs" >"$work/flood.out" <<'EOF' &
import socket, struct, sys, time
end = time.monotonic() + float(sys.argv[1])
def i_am(instance):
    apdu = bytes([0x10, 0x00, 0xC4]) + struct.pack(">I", (8 << 22) | instance) + bytes(
        [0x22, 0x05, 0xC4, 0x91, 0x03, 0x21, 0x00])
    npdu = bytes([0x01, 0x00]) + apdu
    return bytes([0x81, 0x0A]) + struct.pack(">H", 4 + len(npdu)) + npdu
frames = [i_am(1000 + i) for i in range(15000)]
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
n = 0
while time.monotonic() < end:
    s.sendto(frames[n % len(frames)], ("10.251.0.1", 47808))
    n += 1
    if n == 1:
        print("flooding", flush=True)
EOF
flood_pid=$!
# The first discovery only once the flood is under way: one before would read few devices or none.
for _ in $(seq 100); do
  grep -q '^flooding$' "$work/flood.out" && break
  sleep 0.1
done
grep -q '^flooding$' "$work/flood.out" || { echo "the I-Am flood did not start" >&2; exit 1; }

rss() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$host_pid/status"; }
call() {
  ip netns exec "$host_ns" curl -s --max-time $((secs + 10)) -X POST -H 'Content-Type: application/json' \
    --data "{\"timeoutSecs\": $secs}" "http://127.0.0.1:$port/invoke/discover" -o "$work/answer.json"
}

echo "start: $(rss) MB"
for run in $(seq "$runs"); do
  call
  devices=$( (grep -o '"device_instance"' "$work/answer.json" || true) | wc -l)
  echo "discovery $run: $devices devices, $(rss) MB"
done
sleep 3
echo "3 s after the last: $(rss) MB"
