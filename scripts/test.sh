#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: C++ (CTest), page units (Vitest) and
# end to end (Playwright). Prints one closing line "N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --test || exit 1
"$root/scripts/build.sh" -DTV_BUILD_TESTS=ON -DTV_BUILD_BENCHMARKS=ON || exit 1

results="$root/build/test-results"
rm -rf "$results" && mkdir -p "$results"
# WebKit and the tools write here rather than below ~; removed on exit.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/run" && mkdir "$tmp/cache" "$tmp/data"
export XDG_RUNTIME_DIR=$tmp/run XDG_CACHE_HOME=$tmp/cache XDG_DATA_HOME=$tmp/data
status=0

# A check without a report of its own counts as one test: NAME, then the command. What it prints
# is also kept in NAME.log, which the summary names when it fails; exit status 77 skips it, with
# its "SKIP: ..." line as the reason.
check_step() {
  local name=$1 rc why; shift
  "$@" 2>&1 | tee "$results/$name.log"
  rc=${PIPESTATUS[0]}
  if [ "$rc" -eq 0 ]; then
    echo "<testsuite><testcase name=\"$name\"/></testsuite>" >"$results/$name.xml"
  elif [ "$rc" -eq 77 ]; then
    why=$(grep -m1 '^SKIP: ' "$results/$name.log" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g')
    echo "<testsuite><testcase name=\"$name\"><skipped/><system-out>$why</system-out></testcase></testsuite>" \
      >"$results/$name.xml"
  else
    status=1
    echo "<testsuite><testcase name=\"$name\"><failure/></testcase></testsuite>" >"$results/$name.xml"
  fi
}

# An unformatted source fails the run: one line for each, naming the file and the command to run.
check_step format "$root/scripts/format.sh" --check

# A runner that fails without writing its report still counts as one failed test.
checked() {
  local report=$1; shift
  "$@" || { status=1; [ -s "$report" ] || echo '<testsuite><testcase name="runner"><failure/></testcase></testsuite>' >"$report"; }
}

checked "$results/ctest.xml" ctest --test-dir "$root/build" -j "$(nproc)" --timeout 600 \
  --output-on-failure --output-junit "$results/ctest.xml"
cd "$root/ui"
# Vitest drops the page's types unread: tsc checks them, the generated command contract included.
check_step typecheck npx tsc --noEmit -p .
checked "$results/vitest.xml" npx vitest run --passWithNoTests --reporter=default \
  --reporter=junit --outputFile.junit="$results/vitest.xml"
if [ -d "$root/ui/e2e" ]; then
  checked "$results/playwright.xml" env TELVANE_HEADLESS="$root/build/app/telvane-headless" \
    PLAYWRIGHT_JUNIT_OUTPUT_NAME="$results/playwright.xml" npx playwright test --reporter=list,junit
  # The browser as those tests start it asks DNS for nothing (a capture in a namespace; needs root).
  check_step e2e-dns "$root/ui/e2e/dns-check.sh" "$root/build/app/telvane-headless"
fi
"$root/scripts/count-results.sh" "$results" || status=1
exit $status
