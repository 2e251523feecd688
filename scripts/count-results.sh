#!/usr/bin/env bash
# Sums JUnit files in a folder into "N passed, N failed, N skipped"; exits non-zero on a failure
# or when no test ran.
set -uo pipefail
dir=${1:?folder}
total=0 failed=0 skipped=0
for f in "$dir"/*.xml; do
  [ -f "$f" ] || continue
  t=$(grep -o '<testcase[ >]' "$f" | wc -l)
  fl=$(grep -Eo '<(failure|error)[ >/]' "$f" | wc -l)
  s=$(grep -Eo '<skipped[ >/]' "$f" | wc -l)
  total=$((total + t)) failed=$((failed + fl)) skipped=$((skipped + s))
done
passed=$((total - failed - skipped))
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] && [ "$total" -gt 0 ]
