# Sourced by the tests that show a run sends no DNS query. The test runs again in a network and
# mount namespace of its own whose resolver is 127.0.0.1, where tshark sees every query; a probe
# look-up first shows that the capture sees them. Nothing of the namespaces outlives the test: its
# mounts and its network go with its processes.

dns_probe=probe.telvane-dns-test.invalid

# Usage: dns_capture_enter TOOL... -- "$0" "$@", first thing in the test. Outside the namespace it
# skips (exit 77) where the capture cannot be made or a TOOL is missing, else runs the test again
# inside; inside it returns.
dns_capture_enter() {
  [ -z "${TV_DNS_TEST_INSIDE:-}" ] || return 0
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: the DNS capture needs root (a network and mount namespace of its own)"; exit 77; }
  local tools=(tshark unshare ip getent) tool why
  while [ "$1" != -- ]; do tools+=("$1"); shift; done
  shift
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  grep -Eq '^hosts:.*[[:space:]]dns([[:space:]]|$)' /etc/nsswitch.conf 2>/dev/null ||
    { echo "SKIP: host names are not looked up through DNS here (/etc/nsswitch.conf)"; exit 77; }
  [ -e /etc/resolv.conf ] || { echo "SKIP: no /etc/resolv.conf to point at 127.0.0.1"; exit 77; }
  why=$(unshare --net --mount --propagation private true 2>&1) ||
    { echo "SKIP: no network and mount namespace of its own here (${why:-unshare failed})"; exit 77; }
  exec env TV_DNS_TEST_INSIDE=1 unshare --net --mount --propagation private "$@"
}

# Usage: dns_capture_start QUERIES. Inside the namespace: brings up lo, points the resolver at
# 127.0.0.1 and captures the name of each query into QUERIES, one a line. Sets capture_pid, which
# the caller ends on exit, and probe_lines. Needs the caller's fail and $tmp.
dns_capture_start() {
  queries=$1
  ip link set lo up || fail "cannot bring up lo in the namespace"
  echo "nameserver 127.0.0.1" >"$tmp/resolv.conf"
  mount --bind "$tmp/resolv.conf" /etc/resolv.conf || fail "cannot bind a resolv.conf over /etc/resolv.conf"
  tshark -l -n -i lo -f "port 53" -T fields -e dns.qry.name >"$queries" 2>"$tmp/tshark.err" &
  capture_pid=$!
  for _ in $(seq 100); do
    getent ahosts "$dns_probe" >/dev/null
    grep -q "$dns_probe" "$queries" && break
    kill -0 "$capture_pid" 2>/dev/null || break
    sleep 0.2
  done
  grep -q "$dns_probe" "$queries" || fail "the capture saw no probe query: $(cat "$tmp/tshark.err")"
  probe_lines=$(wc -l <"$queries")
}

# The names asked for since the probe, each with its count; nothing when there were none.
dns_capture_sent() {
  sed "1,${probe_lines}d" "$queries" | grep -v -e "^$dns_probe" -e '^$' | sort | uniq -c
}
