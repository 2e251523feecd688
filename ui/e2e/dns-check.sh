#!/bin/bash
# A run of one end-to-end spec, with the browser as playwright.config.ts starts it, asks DNS for
# nothing: the tests talk only to loopback, and the browser resolves no other name. Playwright runs
# in a network namespace of its own where every DNS query is captured (tests/dns_capture.sh).
# Usage: e2e/dns-check.sh TELVANE_HEADLESS [SPEC]   (exit 77 = skipped; needs root)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tests/dns_capture.sh"
dns_capture_enter chromium -- "$0" "$@"
headless=$1
spec=${2:-browser.spec.ts}
playwright="$here/../node_modules/.bin/playwright"
[ -x "$playwright" ] || { echo "SKIP: Playwright is missing: run npm ci in ui/"; exit 77; }

tmp=$(mktemp -d /tmp/tv-e2e-dns.XXXXXX)
log="$tmp/playwright.log"
capture_pid=""
trap '[ -n "$capture_pid" ] && kill "$capture_pid" 2>/dev/null; wait; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; echo "--- playwright output"; tail -n 40 "$log" 2>/dev/null; exit 1; }

dns_capture_start "$tmp/queries"
# Its own output folder: Playwright empties the one it writes to.
(cd "$here/.." && TELVANE_HEADLESS=$headless timeout 300 "$playwright" test "$spec" --reporter=line \
  --output="$tmp/results" >"$log" 2>&1) || fail "the spec $spec failed"
# What the resolver sent last has reached the capture's file.
sleep 1
sent=$(dns_capture_sent)
[ -z "$sent" ] || fail "the run of $spec sent DNS queries: $sent"
echo "no DNS query from a run of $spec (the capture saw $probe_lines of the probe's)"
