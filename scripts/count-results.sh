#!/usr/bin/env bash
# Sums JUnit files in a folder into "N passed, N failed, N skipped"; exits non-zero on a failure
# or when no test ran. Before that line, one line per reason for skipping with its count.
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

# A skipped case's reason is the first line of what it printed as one: GoogleTest's message after
# "file:line: Skipped", a script's "SKIP: ..." or "...; skipping" line; else the runner's own note.
if [ "$skipped" -gt 0 ]; then
  awk '
    function unescape(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
      gsub(/&amp;/, "\\&", s); return s
    }
    function close_case() {
      if (skipped) print (reason != "" ? reason : (note != "" ? note : "no reason given"))
      incase = 0; skipped = 0
    }
    /<testcase[ >]/ { if (incase) close_case(); incase = 1; reason = ""; note = ""; prev = "" }
    incase && /<skipped/ {
      skipped = 1
      if (match($0, /message="[^"]*"/)) note = unescape(substr($0, RSTART + 9, RLENGTH - 10))
    }
    incase {
      line = $0; sub(/^.*<system-out>/, "", line); sub(/<\/system-out>.*$/, "", line)
      line = unescape(line)
      if (reason == "") {
        if (prev ~ /: Skipped$/ && line != "") reason = line
        else if (line ~ /^SKIP: /) reason = substr(line, 7)
        else if (line ~ /; skipping$/) reason = line
      }
      prev = line
    }
    incase && (/<\/testcase>/ || /<testcase[^>]*\/>/) { close_case() }
  ' "$dir"/*.xml | sort | uniq -c | sort -rn | while read -r n why; do
    echo "skipped $n: $why"
  done
fi

passed=$((total - failed - skipped))
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] && [ "$total" -gt 0 ]
