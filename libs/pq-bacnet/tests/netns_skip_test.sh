#!/bin/sh
# Where the test process cannot have a network namespace of its own, listing the namespace tests
# (ctest does it on every run) says nothing about skipping; a test that runs skips with the
# reason. As root, both run as user 65534, for whom the namespace cannot be made.
# Usage: netns_skip_test.sh PROGRAM   (exit 77 = skipped)
set -u
program=$1
as_user=""
if [ "$(id -u)" -eq 0 ]; then
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
  $as_user test -x "$program" || { echo "SKIP: user 65534 cannot run $program"; exit 77; }
fi
fail() { echo "FAIL: $*"; exit 1; }

err=$($as_user "$program" --gtest_list_tests 2>&1 >/dev/null)
[ -z "$err" ] || fail "listing the tests printed: $err"

out=$($as_user "$program" --gtest_filter=DiscoveryNetns.SeveralDevicesFirstHeardWins 2>&1)
echo "$out" | grep -q '^\[  SKIPPED \] DiscoveryNetns.SeveralDevicesFirstHeardWins' || fail "did not skip: $out"
echo "$out" | grep -qx 'no private network namespace: network namespaces need root' ||
  fail "no reason in its output: $out"
echo "ok"
