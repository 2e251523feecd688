#!/bin/bash
# run.sh against stand-ins for id, unshare, setup.sh, cmake and xvfb-run: where WebKit's sandbox
# cannot start (a user whose user namespaces are refused) it stops with the reason and status 3
# before installing anything; elsewhere it installs, builds and starts. The window tests skip
# with the same reason.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d /tmp/run-test.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
. "$here/case_checks.sh"
failures=0
refusal="unshare: unshare failed: Operation not permitted"
reason="user namespaces are refused ($refusal); WebKit's sandbox needs them"

# A copy of the scripts folder whose setup.sh only records that it ran.
mkdir -p "$tmp/tree/scripts" "$tmp/tree/tests"
cp "$here/../run.sh" "$here/../webkit-sandbox.sh" "$tmp/tree/scripts/"
cp "$here/../../tests/xvfb.sh" "$tmp/tree/tests/"
printf '#!/bin/bash\necho setup >>"$CALLS"\n' >"$tmp/tree/scripts/setup.sh"
chmod +x "$tmp/tree/scripts/setup.sh"

# case: name | uid | user namespaces (yes/no) | expected exit | expected in the calls log
#       (regex, "" = none) | not in it | expected in stderr
cases=(
  "user, namespaces refused|1000|no|3||setup|Telvane cannot start here: $reason"
  "user, namespaces allowed|1000|yes|0|setup.*cmake.*xvfb-run||"
  "root, namespaces refused|0|no|0|setup.*cmake.*xvfb-run||"
)

stub() { printf '#!/bin/bash\n%s\n' "$2" >"$bin/$1"; chmod +x "$bin/$1"; }

for c in "${cases[@]}"; do
  IFS='|' read -r name uid userns want_rc want_call no_call want_err <<<"$c"
  bin="$tmp/bin-${name//[ ,]/-}"
  rm -rf "$bin" && mkdir -p "$bin"
  for tool in bash dirname cat; do ln -s "$(command -v $tool)" "$bin/$tool"; done
  export CALLS="$tmp/calls-${name//[ ,]/-}"
  : >"$CALLS"
  stub id '[ "$1" = -u ] && echo '"$uid"
  if [ "$userns" = yes ]; then
    stub unshare 'exit 0'
  else
    stub unshare "echo '$refusal' >&2; exit 1"
  fi
  stub cmake 'echo cmake >>"$CALLS"'
  stub xvfb-run 'echo xvfb-run >>"$CALLS"'

  err=$(env -i PATH="$bin" CALLS="$CALLS" bash "$tmp/tree/scripts/run.sh" 2>&1 >/dev/null)
  rc=$?
  calls=$(tr '\n' ' ' <"$CALLS")
  check_case "$rc" "$calls" "$err" "$want_rc" "$want_call" "$no_call" "$want_err"
  [ -n "$want_err" ] || [ -z "$err" ] || problem+=" unexpected stderr"
  [ "$(wc -l <<<"$err")" -le 1 ] || problem+=" more than one line on stderr"
  # The window tests skip for the same reason where run.sh stops.
  skip=$(env -i PATH="$bin" bash -c '. "$1/tests/xvfb.sh"; sandbox_or_skip; echo runs' _ "$tmp/tree")
  skip_rc=$?
  if [ "$want_rc" = 3 ]; then
    [ "$skip_rc" = 77 ] && grep -qF "SKIP: $reason" <<<"$skip" || problem+=" window tests: $skip_rc '$skip'"
  else
    [ "$skip_rc" = 0 ] && [ "$skip" = runs ] || problem+=" window tests: $skip_rc '$skip'"
  fi
  report_case "$name" "$calls" "$err"
done
[ $failures -eq 0 ]
