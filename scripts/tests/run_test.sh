#!/bin/bash
# run.sh against stand-ins for id, unshare, setup.sh, cmake, xauth, Xvfb and the program: where
# WebKit's sandbox cannot start (a user whose user namespaces are refused, root where / is not the
# root of its own mount namespace) it stops with the reason and status 3 before installing
# anything; elsewhere it installs, builds and starts the program on a display of its own Xvfb. The
# window tests skip with the same reason.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d /tmp/run-test.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
. "$here/case_checks.sh"
failures=0
user_refusal="unshare: unshare failed: Operation not permitted"
user_reason="user namespaces are refused ($user_refusal); WebKit's sandbox needs them"
mount_refusal="unshare: cannot change root filesystem propagation: Invalid argument"
mount_reason="/ cannot be made a slave mount ($mount_refusal); WebKit's sandbox needs that"

# A copy of the scripts folder whose setup.sh only records that it ran, and a program that
# records the display it was given.
mkdir -p "$tmp/tree/scripts" "$tmp/tree/tests" "$tmp/tree/build/app"
cp "$here/../run.sh" "$here/../webkit-sandbox.sh" "$tmp/tree/scripts/"
cp "$here/../../tests/xvfb.sh" "$tmp/tree/tests/"
printf '#!/bin/bash\necho setup >>"$CALLS"\n' >"$tmp/tree/scripts/setup.sh"
printf '#!/bin/bash\necho "telvane on $DISPLAY${XAUTHORITY:+ with a cookie}" >>"$CALLS"\n' >"$tmp/tree/build/app/telvane"
chmod +x "$tmp/tree/scripts/setup.sh" "$tmp/tree/build/app/telvane"

# case: name | uid | user namespaces (yes/no) | / the root of its mount namespace (yes/no)
#       | expected exit | expected in the calls log (regex, "" = none) | not in it | expected in stderr
started="setup.*cmake.*xauth add :[0-9]+ .*Xvfb :[0-9]+ .*telvane on :[0-9]+ with a cookie"
cases=(
  "user, namespaces refused|1000|no|yes|3||setup|Telvane cannot start here: $user_reason"
  "user, namespaces allowed|1000|yes|yes|0|$started||"
  "root in a chroot|0|no|no|3||setup|Telvane cannot start here: $mount_reason"
  "root, / of its own|0|no|yes|0|$started||"
)

stub() { printf '#!/bin/bash\n%s\n' "$2" >"$bin/$1"; chmod +x "$bin/$1"; }

for c in "${cases[@]}"; do
  IFS='|' read -r name uid userns mountns want_rc want_call no_call want_err <<<"$c"
  bin="$tmp/bin-${name//[ ,\/]/-}"
  rm -rf "$bin" && mkdir -p "$bin"
  for tool in bash dirname cat mktemp od tr seq sleep tail rm; do ln -s "$(command -v $tool)" "$bin/$tool"; done
  export CALLS="$tmp/calls-${name//[ ,\/]/-}"
  : >"$CALLS"
  stub id '[ "$1" = -u ] && echo '"$uid"
  refuse_user="echo '$user_refusal' >&2; exit 1"
  refuse_mount="echo '$mount_refusal' >&2; exit 1"
  stub unshare "case \"\$1\" in
    --user) $([ "$userns" = yes ] && echo 'exit 0' || echo "$refuse_user") ;;
    --mount) $([ "$mountns" = yes ] && echo 'exit 0' || echo "$refuse_mount") ;;
  esac"
  stub cmake 'echo cmake >>"$CALLS"'
  stub xauth 'echo "xauth $4 $5" >>"$CALLS"'
  # Ready at once on the display it was given.
  stub Xvfb 'echo "Xvfb $1" >>"$CALLS"; echo "${1#:}" >&3; exec sleep 30'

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
    [ "$skip_rc" = 77 ] && grep -qF "SKIP: ${want_err#Telvane cannot start here: }" <<<"$skip" ||
      problem+=" window tests: $skip_rc '$skip'"
  else
    [ "$skip_rc" = 0 ] && [ "$skip" = runs ] || problem+=" window tests: $skip_rc '$skip'"
  fi
  report_case "$name" "$calls" "$err"
done
[ $failures -eq 0 ]
