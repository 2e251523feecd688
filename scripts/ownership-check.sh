#!/usr/bin/env bash
# Stops early, with what to do, when folders the scripts write hold files of another user, as an
# earlier run as root leaves them: CMake and npm would otherwise fail half-way ("cannot open file
# for write"). Root may write anything and is not checked.
#   ownership-check.sh REPOSITORY [BUILD_FOLDER]
set -euo pipefail
root=${1:?repository}
build=${2:-$root/build}
uid=$(id -u)
[ "$uid" -eq 0 ] && exit 0

foreign=()
for p in "$build" "$root/ui/node_modules" "$root/ui/test-results" "$root/tests/peer/node_modules"; do
  [ -e "$p" ] || continue
  # The first entry that is not ours is enough; a folder find cannot read counts as not ours.
  rc=0
  first=$(find "$p" ! -user "$uid" -print -quit 2>/dev/null) || rc=$?
  if [ -n "$first" ] || [ "$rc" -ne 0 ]; then foreign+=("${p#"$root"/}"); fi
done
[ ${#foreign[@]} -eq 0 ] && exit 0

user=$(id -un 2>/dev/null || echo "$uid")
{
  echo "Cannot run as $user: these folders of $root hold files of another user (a run as root leaves them): ${foreign[*]}"
  echo "Give them back with: cd '$root' && sudo chown -R '$user': ${foreign[*]}"
  echo "(or remove them), then run the scripts as yourself: they call sudo for what needs root."
} >&2
exit 1
