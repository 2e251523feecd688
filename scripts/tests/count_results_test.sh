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
{ echo '<testsuite>'; ctest_case A.ok run; ctest_case A.bad fail; echo '</testsuite>'; } >"$tmp/failed/ctest.xml"
mkdir -p "$tmp/empty"

# case: folder | expected exit | expected output, lines joined by "^"
cases=(
  "mixed|0|skipped 2: no private network namespace: unshare: Operation <not> permitted^skipped 1: SKIP_RETURN_CODE=77^skipped 1: Xvfb is not installed^skipped 1: no reason given^skipped 1: tshark not installed; skipping^3 passed, 0 failed, 6 skipped"
  "failed|1|1 passed, 1 failed, 0 skipped"
  "empty|1|0 passed, 0 failed, 0 skipped"
)
for c in "${cases[@]}"; do
  IFS='|' read -r dir want_rc want <<<"$c"
  got=$("$here/../count-results.sh" "$tmp/$dir")
  rc=$?
  want=${want//^/$'\n'}
  # Reasons of the same count may come in any order; the closing line is last.
  if [ "$rc" != "$want_rc" ] || [ "$(sort <<<"$got")" != "$(sort <<<"$want")" ] ||
     [ "$(tail -n1 <<<"$got")" != "$(tail -n1 <<<"$want")" ]; then
    echo "FAIL $dir: exit $rc (expected $want_rc)"; echo "--- got"; echo "$got"; echo "--- expected"; echo "$want"
    failures=$((failures + 1))
  else
    echo "ok   $dir"
  fi
done
[ $failures -eq 0 ]
