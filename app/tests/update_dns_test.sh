#!/bin/bash
# A start of telvane's real window asks the network nothing for the built-in update endpoint, a
# host under .invalid that can never resolve. The program runs under Xvfb in a network and mount
# namespace of its own whose resolver is 127.0.0.1, where tshark sees every DNS query; a probe
# look-up first shows that the capture sees them. Passes when the page's update check has been
# answered and, 6 s later (the resolver asks again after 5 s), no query has been sent.
# Usage: update_dns_test.sh TELVANE_TRACED OUTDIR   (exit 77 = skipped; needs root)
set -u
here=$(cd "$(dirname "$0")" && pwd)
app=$1
out=$2

if [ -z "${TV_DNS_TEST_INSIDE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: the DNS capture needs root (a network and mount namespace of its own)"; exit 77; }
  for tool in Xvfb tshark unshare ip getent; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  grep -Eq '^hosts:.*[[:space:]]dns([[:space:]]|$)' /etc/nsswitch.conf 2>/dev/null ||
    { echo "SKIP: host names are not looked up through DNS here (/etc/nsswitch.conf)"; exit 77; }
  [ -e /etc/resolv.conf ] || { echo "SKIP: no /etc/resolv.conf to point at 127.0.0.1"; exit 77; }
  # Nothing of the namespaces outlives the test: its mounts and its network go with its processes.
  exec env TV_DNS_TEST_INSIDE=1 unshare --net --mount --propagation private "$0" "$@"
fi

. "$here/../../tests/xvfb.sh"
mkdir -p "$out"
log="$out/update-dns.log"
queries="$out/update-dns-queries.txt"
rm -f "$log" "$queries"
window_test_frame update-dns
capture_pid=""
trap '[ -n "$capture_pid" ] && kill "$capture_pid" 2>/dev/null; window_test_cleanup' EXIT

ip link set lo up || fail "cannot bring up lo in the namespace"
echo "nameserver 127.0.0.1" >"$tmp/resolv.conf"
mount --bind "$tmp/resolv.conf" /etc/resolv.conf || fail "cannot bind a resolv.conf over /etc/resolv.conf"

tshark -l -n -i lo -f "port 53" -T fields -e dns.qry.name >"$queries" 2>"$tmp/tshark.err" &
capture_pid=$!
# The probe's queries show that the capture runs and sees what the resolver sends.
probe=probe.telvane-dns-test.invalid
for _ in $(seq 100); do
  getent ahosts "$probe" >/dev/null
  grep -q "$probe" "$queries" && break
  kill -0 "$capture_pid" 2>/dev/null || break
  sleep 0.2
done
grep -q "$probe" "$queries" || fail "the capture saw no probe query: $(cat "$tmp/tshark.err")"
probe_lines=$(wc -l <"$queries")

xvfb_start
private_home
"$app" >"$log" 2>&1 &
app_pid=$!
await_line '^call: plugin:updater|check$' 450 "the page made no update check within 45 s"
sleep 6
kill -0 "$app_pid" 2>/dev/null || fail "telvane ended early"
end_program

sent=$(sed "1,${probe_lines}d" "$queries" | grep -v -e "^$probe" -e '^$' | sort | uniq -c)
[ -z "$sent" ] || fail "the start sent DNS queries: $sent"
echo "no DNS query from the start and its update check (the capture saw $probe_lines of the probe's)"
