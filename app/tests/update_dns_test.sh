#!/bin/bash
# A start of telvane's real window asks the network nothing for the built-in update endpoint, a
# host under .invalid that can never resolve. The program runs under Xvfb in a network namespace
# of its own where every DNS query is captured (tests/dns_capture.sh). Passes when the page's
# update check has been answered and, 6 s later (the resolver asks again after 5 s), no query has
# been sent.
# Usage: update_dns_test.sh TELVANE_TRACED OUTDIR   (exit 77 = skipped; needs root)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tests/dns_capture.sh"
dns_capture_enter Xvfb -- "$0" "$@"
app=$1
out=$2

. "$here/../../tests/xvfb.sh"
sandbox_or_skip
mkdir -p "$out"
log="$out/update-dns.log"
rm -f "$log" "$out/update-dns-queries.txt"
window_test_frame update-dns
capture_pid=""
trap '[ -n "$capture_pid" ] && kill "$capture_pid" 2>/dev/null; window_test_cleanup' EXIT
dns_capture_start "$out/update-dns-queries.txt"

xvfb_start
private_home
"$app" >"$log" 2>&1 &
app_pid=$!
await_line '^call: plugin:updater|check$' 450 "the page made no update check within 45 s"
sleep 6
kill -0 "$app_pid" 2>/dev/null || fail "telvane ended early"
end_program

sent=$(dns_capture_sent)
[ -z "$sent" ] || fail "the start sent DNS queries: $sent"
echo "no DNS query from the start and its update check (the capture saw $probe_lines of the probe's)"
