#!/bin/bash
# count-results.sh on JUnit files as CTest and Vitest write them: the closing line, the exit
# status, and one line per reason for skipping with its count.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d /tmp/count-results-test.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
failures=0

ctest_case() { # name status [skip-note] [output]
  if [ "$2" = run ]; then
    printf '\t<testcase name="%s" classname="%s" time="0.1" status="run">\n\t\t<system-out>%s</system-out>\n\t</testcase>\n' "$1" "$1" "${4:-}"
  elif [ "$2" = fail ]; then
    printf '\t<testcase name="%s" classname="%s" time="0.1" status="fail">\n\t\t<failure message="Failed"/>\n\t\t<system-out>%s</system-out>\n\t</testcase>\n' "$1" "$1" "${4:-}"
  else
    printf '\t<testcase name="%s" classname="%s" time="0" status="notrun">\n\t\t<skipped message="%s"/>\n\t\t<system-out>%s</system-out>\n\t</testcase>\n' "$1" "$1" "$3" "${4:-}"
  fi
}
netns_out='[ RUN      ] DiscoveryNetns.A
../discovery_netns_test.cpp:33: Skipped
no private network namespace: unshare: Operation &lt;not&gt; permitted
[  SKIPPED ] DiscoveryNetns.A (0 ms)
'

# The fixture: CTest with two skips for one reason, one each from a script and a tool check,
# one that printed no reason; Vitest with a skip of its own and a self-closing passed case.
mkdir -p "$tmp/mixed"
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<testsuite name="t" tests="6" failures="0" skipped="5">'
  ctest_case DiscoveryNetns.A notrun SKIP_REGULAR_EXPRESSION_MATCHED "$netns_out"
  ctest_case DiscoveryNetns.B notrun SKIP_REGULAR_EXPRESSION_MATCHED "${netns_out//.A/.B}"
  ctest_case webview.window_under_xvfb notrun SKIP_RETURN_CODE=77 'SKIP: Xvfb is not installed
'
  ctest_case bacnet_tshark_check notrun SKIP_RETURN_CODE=77 'tshark not installed; skipping
'
  ctest_case quiet notrun SKIP_RETURN_CODE=77 ''
  ctest_case Tags.Skip run '' '[ RUN      ] Tags.Skip
x.cpp:1: Skipped
'
  echo '</testsuite>'
} >"$tmp/mixed/ctest.xml"
cat >"$tmp/mixed/vitest.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8" ?>
<testsuites name="vitest tests" tests="3" failures="0" errors="0" time="1">
    <testsuite name="a.test.ts" tests="3" failures="0" errors="0" skipped="1" time="0.1">
        <testcase classname="a.test.ts" name="x &gt; y" time="0.01">
        </testcase>
        <testcase classname="a.test.ts" name="x &gt; z" time="0">
            <skipped/>
        </testcase>
        <testcase classname="a.test.ts" name="self" time="0"/>
    </testsuite>
</testsuites>
EOF

mkdir -p "$tmp/failed"
{ echo '<testsuite>'; ctest_case A.ok run; ctest_case A.bad fail '' 'x.cpp:9: Failure
Expected &lt;1&gt;
'; echo '</testsuite>'; } >"$tmp/failed/ctest.xml"
mkdir -p "$tmp/empty"

# A failure in each report's own form: Vitest's message and stack, Playwright's CDATA, a check
# that keeps its output in NAME.log and a runner that wrote none.
mkdir -p "$tmp/each"
{ echo '<testsuite>'; ctest_case B.bad fail '' '[ RUN      ] B.bad
'; echo '</testsuite>'; } >"$tmp/each/ctest.xml"
cat >"$tmp/each/vitest.xml" <<'EOF'
<testsuites name="vitest tests" tests="1" failures="1" errors="0" time="1">
    <testsuite name="a.test.ts" tests="1" failures="1" errors="0" skipped="0" time="0.1">
        <testcase classname="a.test.ts" name="x &gt; y" time="0.01">
            <failure message="expected 1 to be 2 // Object.is equality" type="AssertionError">
AssertionError: expected 1 to be 2 // Object.is equality
 ❯ a.test.ts:3:13
            </failure>
        </testcase>
    </testsuite>
</testsuites>
EOF
cat >"$tmp/each/playwright.xml" <<'EOF'
<testsuites id="" name="" tests="1" failures="1" skipped="0" errors="0" time="9">
<testsuite name="b.spec.ts" tests="1" failures="1" skipped="0" time="9" errors="0">
<testcase name="connect &amp; read" classname="b.spec.ts" time="9">
<failure message="b.spec.ts:4:1 connect &amp; read" type="FAILURE">
<![CDATA[  Error: expect(locator).toBeVisible() <button> & more
]]>
</failure>
</testcase>
</testsuite>
</testsuites>
EOF
echo '<testsuite><testcase name="format"><failure/></testcase></testsuite>' >"$tmp/each/format.xml"
echo 'not formatted: a.cpp' >"$tmp/each/format.log"
echo '<testsuite><testcase name="runner"><failure/></testcase></testsuite>' >"$tmp/each/zz.xml"

# More failures than are named.
mkdir -p "$tmp/many"
{ echo '<testsuite>'; for i in $(seq 25); do ctest_case "M.t$i" fail '' "out $i"; done; echo '</testsuite>'; } \
  >"$tmp/many/ctest.xml"

# case: folder | expected exit | expected output, lines joined by "^"
cases=(
  "mixed|0|skipped 2: no private network namespace: unshare: Operation <not> permitted^skipped 1: SKIP_RETURN_CODE=77^skipped 1: Xvfb is not installed^skipped 1: no reason given^skipped 1: tshark not installed; skipping^3 passed, 0 failed, 6 skipped"
  "failed|1|failed: A.bad (ctest), log: @/01-ctest-A.bad.log^1 passed, 1 failed, 0 skipped"
  "empty|1|0 passed, 0 failed, 0 skipped"
  "each|1|failed: B.bad (ctest), log: @/01-ctest-B.bad.log^failed: format, log: $tmp/each/format.log^failed: b.spec.ts: connect & read (playwright), log: @/03-playwright-connect_read.log^failed: a.test.ts: x > y (vitest), log: @/04-vitest-x_y.log^failed: runner (zz), log: none, its output is above^0 passed, 5 failed, 0 skipped"
  "many|1|$(for i in $(seq 20); do printf 'failed: M.t%d (ctest), log: @/%02d-ctest-M.t%d.log^' "$i" "$i" "$i"; done)failed: 5 more, named in the reports (*.xml) in $tmp/many^0 passed, 25 failed, 0 skipped"
)
# What the logs of failed tests hold: folder, log, the lines expected in it ("^" between them).
logs=(
  "failed|01-ctest-A.bad.log|Failed^x.cpp:9: Failure^Expected <1>"
  "each|01-ctest-B.bad.log|Failed^[ RUN      ] B.bad"
  "each|03-playwright-connect_read.log|b.spec.ts:4:1 connect & read^  Error: expect(locator).toBeVisible() <button> & more"
  "each|04-vitest-x_y.log|expected 1 to be 2 // Object.is equality^AssertionError: expected 1 to be 2 // Object.is equality^ ❯ a.test.ts:3:13"
  "many|20-ctest-M.t20.log|Failed^out 20"
)
for c in "${cases[@]}"; do
  IFS='|' read -r dir want_rc want <<<"$c"
  got=$("$here/../count-results.sh" "$tmp/$dir")
  rc=$?
  want=${want//^/$'\n'}
  want=${want//@/$tmp/$dir/failed}
  # Reasons of the same count may come in any order; the closing line is last.
  if [ "$rc" != "$want_rc" ] || [ "$(sort <<<"$got")" != "$(sort <<<"$want")" ] ||
     [ "$(tail -n1 <<<"$got")" != "$(tail -n1 <<<"$want")" ]; then
    echo "FAIL $dir: exit $rc (expected $want_rc)"; echo "--- got"; echo "$got"; echo "--- expected"; echo "$want"
    failures=$((failures + 1))
  else
    echo "ok   $dir"
  fi
done
for c in "${logs[@]}"; do
  IFS='|' read -r dir file want <<<"$c"
  got=$(sed -e 's/[[:space:]]*$//' "$tmp/$dir/failed/$file" 2>&1)
  want=${want//^/$'\n'}
  if [ "$got" != "$want" ]; then
    echo "FAIL log $dir/$file"; echo "--- got"; echo "$got"; echo "--- expected"; echo "$want"
    failures=$((failures + 1))
  else
    echo "ok   log $dir/$file"
  fi
done
n=$(ls "$tmp/many/failed" | wc -l)
[ "$n" = 20 ] || { echo "FAIL many: $n logs, expected 20"; failures=$((failures + 1)); }
[ $failures -eq 0 ]
