#!/usr/bin/env bash
# Sums JUnit files in a folder into "N passed, N failed, N skipped"; exits non-zero on a failure
# or when no test ran. Before that line, one line per reason for skipping with its count, then
# each failed test (the first twenty) with the file that holds its output: DIR/failed/ gets what
# its report says of it, or a check's own DIR/NAME.log (NAME.xml its report). The closing line
# stays last, for what reads it.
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

# XML's five entities, for the texts that the reports hold.
unescape='
  function unescape(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
    gsub(/&amp;/, "\\&", s); return s
  }'

# A skipped case's reason is the first line of what it printed as one: GoogleTest's message after
# "file:line: Skipped", a script's "SKIP: ..." or "...; skipping" line; else the runner's own note.
if [ "$skipped" -gt 0 ]; then
  awk "$unescape"'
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

if [ "$failed" -gt 0 ]; then
  rm -rf "$dir/failed" && mkdir -p "$dir/failed"
  awk -v out="$dir/failed" -v results="$dir" -v most=20 "$unescape"'
    function attr(line, key) {
      if (!match(line, " " key "=\"[^\"]*\"")) return ""
      return unescape(substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4))
    }
    function close_case(   label, file, safe, probe) {
      if (failed) {
        count++
        label = (cls == "" || cls == name) ? name : cls ": " name
        if (count <= most) {
          if (text != "") {
            safe = runner "-" name; gsub(/[^A-Za-z0-9._-]+/, "_", safe)
            file = sprintf("%s/%02d-%s.log", out, count, substr(safe, 1, 80))
            printf "%s", text > file; close(file)
          } else {
            file = dir "/" runner ".log"
            if ((getline probe < file) < 0) file = "none, its output is above"
            close(file)
          }
          print "failed: " label (label == runner ? "" : " (" runner ")") ", log: " file
        }
      }
      incase = 0; failed = 0
    }
    FNR == 1 {
      if (incase) close_case()
      runner = FILENAME; sub(/^.*\//, "", runner); sub(/\.xml$/, "", runner)
      dir = FILENAME; sub(/\/[^\/]*$/, "", dir)
    }
    /<testcase[ >]/ {
      if (incase) close_case()
      incase = 1; failed = 0; text = ""; cdata = 0
      name = attr($0, "name"); cls = attr($0, "classname")
    }
    incase && /<(failure|error)[ >\/]/ {
      failed = 1
      message = attr($0, "message")
      if (message != "") text = text message "\n"
    }
    # The text inside the case, its tags taken out; a line that held only tags is dropped.
    incase {
      line = $0; tags = sub(/^.*<testcase[^>]*>/, "", line) + sub(/<\/testcase>.*$/, "", line)
      if (!cdata && sub(/^.*<!\[CDATA\[/, "", line)) { cdata = 1; tags++ }
      if (cdata) {
        if (sub(/\]\]>.*$/, "", line)) { cdata = 0; tags++ }
      } else {
        tags += gsub(/[ \t]*<\/?(system-out|system-err|failure|error|skipped)[^>]*>/, "", line)
        line = unescape(line)
      }
      if (!(tags && line ~ /^[ \t]*$/) && (text != "" || line !~ /^[ \t]*$/)) text = text line "\n"
    }
    incase && (/<\/testcase>/ || /<testcase[^>]*\/>/) { close_case() }
    END {
      if (incase) close_case()
      if (count > most) print "failed: " (count - most) " more, named in the reports (*.xml) in " results
    }
  ' "$dir"/*.xml
fi

passed=$((total - failed - skipped))
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] && [ "$total" -gt 0 ]
