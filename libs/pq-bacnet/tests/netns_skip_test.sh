#!/bin/sh
# Tests that need a network namespace of the test process's own, run where it cannot have one:
# each skips with the reason before it touches the network, and listing the program's tests
# (ctest does it on every run) says nothing about skipping. As root, the program runs as user
# 65534 in a network namespace whose loopback is down, so that a test that went on after its
# skip fails.
# Usage: netns_skip_test.sh PROGRAM TESTS REASON   (TESTS: names joined by ':'; exit 77 = skipped)
set -u
program=$1
tests=$2
reason=$3
as_user=""
if [ "$(id -u)" -eq 0 ]; then
  as_user="unshare --net setpriv --reuid=65534 --regid=65534 --clear-groups"
  $as_user test -x "$program" || { echo "SKIP: user 65534 cannot run $program"; exit 77; }
fi
fail() { echo "FAIL: $*"; exit 1; }

err=$($as_user "$program" --gtest_list_tests 2>&1 >/dev/null)
[ -z "$err" ] || fail "listing the tests printed: $err"

out=$($as_user "$program" --gtest_filter="$tests" 2>&1)
status=$?
[ $status -eq 0 ] || fail "exit $status: $out"
for name in $(echo "$tests" | tr ':' ' '); do
  echo "$out" | grep -q "^\[  SKIPPED \] $name" || fail "$name did not skip: $out"
done
[ "$(echo "$out" | grep -cxF "$reason")" -eq "$(echo "$tests" | tr ':' '\n' | wc -l)" ] ||
  fail "not every test gave the reason: $out"
echo "ok"
