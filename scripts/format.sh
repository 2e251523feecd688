#!/usr/bin/env bash
# Formats the tracked sources: C++ with clang-format 14 (.clang-format), the page with Prettier
# (ui/.prettierrc.json).
#   format.sh           formats them in place
#   format.sh --check   changes nothing; one line for each file that is not formatted, and fails
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
check=0
[ "${1:-}" = "--check" ] && check=1

clang_format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$clang_format" ] || { echo "format: clang-format is missing (Debian package clang-format)" >&2; exit 1; }
[ -x ui/node_modules/.bin/prettier ] || { echo "format: Prettier is missing: run npm ci in ui/" >&2; exit 1; }

mapfile -t cpp < <(git ls-files '*.cpp' '*.hpp' '*.h')
status=0
if [ "$check" = 1 ]; then
  for f in "${cpp[@]}"; do
    "$clang_format" --style=file "$f" | cmp -s - "$f" || { echo "$f is not formatted: run scripts/format.sh"; status=1; }
  done
  (cd ui && node_modules/.bin/prettier --list-different .) | while read -r f; do
    echo "ui/$f is not formatted: run scripts/format.sh"
  done
  (cd ui && node_modules/.bin/prettier --check . >/dev/null 2>&1) || status=1
else
  "$clang_format" --style=file -i "${cpp[@]}"
  (cd ui && node_modules/.bin/prettier --write --log-level warn .)
fi
exit $status
