# Sourced by the tests that run a script against stand-ins, one case at a time.

# Usage: check_case RC CALLS ERR WANT_RC WANT_CALL NO_CALL WANT_ERR. Sets problem to what is
# wrong: the exit status, a call expected in the calls log (regex, "" = none) or one not expected
# there, a text expected on stderr.
check_case() {
  problem=""
  [ "$1" = "$4" ] || problem="exit $1, expected $4"
  [ -z "$5" ] || grep -Eq "$5" <<<"$2" || problem+=" no call matching '$5'"
  [ -z "$6" ] || ! grep -q "$6" <<<"$2" || problem+=" unexpected '$6'"
  [ -z "$7" ] || grep -qF "$7" <<<"$3" || problem+=" stderr lacks '$7'"
}

# Usage: report_case NAME CALLS ERR. Prints the case's outcome ($problem) and counts a failure in
# failures.
report_case() {
  if [ -n "$problem" ]; then
    echo "FAIL $1:$problem"; echo "  calls: $2"; echo "  stderr: $3"
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}
