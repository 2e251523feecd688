#!/usr/bin/env bash
# Formats the sources: C++ with clang-format 14 (.clang-format), the page with Prettier
# (ui/.prettierrc.json). New files count before they are committed; generated ones stay in the
# build folders or are named in ui/.prettierignore.
#   format.sh           formats them in place
#   format.sh --check   changes nothing; one line for each file that is not formatted, and fails
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
check=0
[ "${1:-}" = "--check" ] && check=1

clang_format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$clang_format" ] || { echo "format: clang-format is missing (Debian package clang-format)" >&2; exit 1; }
# Another version lays out some code differently, so the check would fail on formatted files.
"$clang_format" --version | grep -q 'version 14\.' ||
  { echo "format: $("$clang_format" --version) is not clang-format 14 (Debian 12's clang-format)" >&2; exit 1; }
[ -x ui/node_modules/.bin/prettier ] || { echo "format: Prettier is missing: run npm ci in ui/" >&2; exit 1; }

cpp=()
while IFS= read -r f; do
  [ -f "$f" ] && cpp+=("$f")
done < <(git ls-files --cached --others --exclude-standard --deduplicate '*.cpp' '*.hpp' '*.h')
unformatted() { echo "$1 is not formatted: run scripts/format.sh"; }

if [ "$check" = 0 ]; then
  "$clang_format" --style=file -i "${cpp[@]}"
  (cd ui && node_modules/.bin/prettier --write --log-level warn .)
  exit 0
fi

# One clang-format for the whole tree: it names each place it would change.
status=0
if ! out=$("$clang_format" --style=file --dry-run -Werror "${cpp[@]}" 2>&1); then
  status=1
  files=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$out" | awk '!seen[$0]++')
  if [ -n "$files" ]; then
    while IFS= read -r f; do unformatted "$f"; done <<<"$files"
  else
    echo "$out" >&2
  fi
fi
# Prettier names the files it would change and fails on them; a file it cannot read it reports.
if ! out=$(cd ui && node_modules/.bin/prettier --list-different .); then
  status=1
fi
while IFS= read -r f; do
  [ -n "$f" ] && unformatted "ui/$f"
done <<<"$out"
exit $status
