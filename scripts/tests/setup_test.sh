#!/bin/bash
# setup.sh against stand-ins for apt-get, dpkg-query, node, npm, id and sudo: what it refuses, it
# refuses before apt-get runs; without Node.js it installs Debian's nodejs and npm with the rest;
# a build folder of another user (a run as root left it) stops it first, with what to do.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d /tmp/setup-test.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
. "$here/case_checks.sh"
failures=0

# A copy of the scripts folder whose npm step only records that it ran.
mkdir -p "$tmp/tree/scripts"
cp "$here/../setup.sh" "$here/../ownership-check.sh" "$tmp/tree/scripts/"
cat >"$tmp/tree/scripts/npm-ensure.sh" <<'EOF'
#!/bin/bash
echo "npm-ensure $(basename "$1")" >>"$CALLS"
EOF
chmod +x "$tmp/tree/scripts/npm-ensure.sh"

# case: name | node version ("" = none) | npm version ("" = none) | uid (self: the runner's, other:
#       another's) | sudo there | installed | build/ there (made by the runner) | expected exit
#       | expected in the calls log (regex, "" = none) | not in it | expected in stderr
cases=(
  "node too old|16.20.2|8.19.4|0|yes|none|no|1||apt-get|Node.js v16.20.2 is too old"
  "npm too old|18.20.4|6.14.18|0|yes|none|no|1||apt-get|npm 6.14.18 is too old"
  "no sudo as a user|18.20.4|9.2.0|1000|no|none|no|1||apt-get|not root and no sudo"
  "no Node.js at all|||0|yes|none|no|0|apt-get install .* nodejs npm$|sudo|"
  "user with sudo|20.19.0|10.8.2|1000|yes|none|no|0|sudo apt-get update|nodejs|"
  "user with sudo behind a proxy|20.19.0|10.8.2|1000|yes|none|no|0|apt-get update with http_proxy=http://proxy.example:3128 https_proxy=http://proxy.example:3128$|nodejs|"
  "everything there|18.20.4|9.2.0|1000|no|all|no|0|npm-ensure ui|apt-get|"
  "build folder of another user|20.19.0|10.8.2|other|yes|none|yes|1||apt-get|hold files of another user (a run as root leaves them): build"
  "build folder of the user|18.20.4|9.2.0|self|no|all|yes|0|npm-ensure ui|apt-get|"
  "root, build folder of another|18.20.4|9.2.0|0|no|all|yes|0|npm-ensure ui|apt-get|"
)

stub() { printf '#!/bin/bash\n%s\n' "$2" >"$bin/$1"; chmod +x "$bin/$1"; }

for c in "${cases[@]}"; do
  IFS='|' read -r name node npm uid sudo installed build want_rc want_call no_call want_err <<<"$c"
  case "$uid" in
    self) uid=$(id -u) ;;
    other) uid=$(($(id -u) + 1)) ;;
  esac
  rm -rf "$tmp/tree/build"
  [ "$build" = yes ] && mkdir -p "$tmp/tree/build" && : >"$tmp/tree/build/CMakeCache.txt"
  bin="$tmp/bin-${name// /-}"
  rm -rf "$bin" && mkdir -p "$bin"
  for tool in bash env grep cut dirname cat basename find; do ln -s "$(command -v $tool)" "$bin/$tool"; done
  export CALLS="$tmp/calls-${name// /-}"
  : >"$CALLS"
  stub apt-get 'echo "apt-get $*" >>"$CALLS"
[ -z "${http_proxy:-}${https_proxy:-}" ] || echo "apt-get $1 with http_proxy=${http_proxy:-} https_proxy=${https_proxy:-}" >>"$CALLS"'
  stub id '[ "$1" = -u ] && echo '"$uid"
  if [ "$installed" = all ]; then
    stub dpkg-query 'echo "install ok installed"'
  else
    stub dpkg-query 'exit 1'
  fi
  # As sudo does by default, the stand-in leaves out the proxy variables.
  [ "$sudo" = yes ] && stub sudo 'echo "sudo $1 $2" >>"$CALLS"; exec env -u http_proxy -u https_proxy "$@"'
  [ -n "$node" ] && stub node "if [ \"\$1\" = --version ]; then echo v$node; else echo ${node%%.*}; fi"
  [ -n "$npm" ] && stub npm "[ \"\$1\" = --version ] && echo $npm"

  proxy=()
  [[ $name != *proxy* ]] || proxy=(http_proxy=http://proxy.example:3128 https_proxy=http://proxy.example:3128)
  err=$(env -u http_proxy -u https_proxy "${proxy[@]}" PATH="$bin" "$tmp/tree/scripts/setup.sh" 2>&1 >/dev/null)
  rc=$?
  calls=$(cat "$CALLS")
  check_case "$rc" "$calls" "$err" "$want_rc" "$want_call" "$no_call" "$want_err"
  report_case "$name" "$calls" "$err"
done
[ $failures -eq 0 ]
