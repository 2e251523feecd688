#!/bin/bash
# format.sh --check on a small tree: one line for each file that is not formatted, naming it and
# what to run, for C++ anywhere (committed or new) and for the page; generated files and build
# folders are left alone. Then format.sh formats what the check named.
set -u
here=$(cd "$(dirname "$0")" && pwd)
main=$(cd "$here/../.." && pwd)
command -v clang-format-14 >/dev/null || { echo "SKIP: clang-format-14 is missing"; exit 77; }
[ -x "$main/ui/node_modules/.bin/prettier" ] || { echo "SKIP: Prettier is missing: run npm ci in ui/"; exit 77; }
tmp=$(mktemp -d /tmp/format-test.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
failures=0

# The template: formatted sources, committed, beside the real configurations.
t="$tmp/template"
mkdir -p "$t/scripts" "$t/libs/a/bench" "$t/ui/bridge"
cp "$main/scripts/format.sh" "$t/scripts/"
cp "$main/.clang-format" "$main/.gitignore" "$t/"
cp "$main/ui/.prettierrc.json" "$main/ui/.prettierignore" "$main/ui/.gitignore" "$t/ui/"
printf 'int f() { return 0; }\n' >"$t/libs/a/bench/b.cpp"
printf 'export const a = { b: 1 };\n' >"$t/ui/a.ts"
printf 'export const c = 1;\n' >"$t/ui/bridge/contract.ts"
git -C "$t" init -q && git -C "$t" add -A &&
  git -C "$t" -c user.name=t -c user.email=t@localhost commit -qm t || exit 1
ln -s "$main/ui/node_modules" "$t/ui/node_modules"

cpp_bad='int  f( ){return 0;}'
ts_bad='export const a = {b:1}'
# case: name | file written | its text | expected output of the check ("" = none) | its exit status
cases=(
  "formatted|libs/a/bench/b.cpp|int f() { return 0; }||0"
  "committed C++|libs/a/bench/b.cpp|$cpp_bad|libs/a/bench/b.cpp is not formatted: run scripts/format.sh|1"
  "new C++ header|app/new.hpp|$cpp_bad|app/new.hpp is not formatted: run scripts/format.sh|1"
  "page source|ui/a.ts|$ts_bad|ui/a.ts is not formatted: run scripts/format.sh|1"
  "new page source|ui/x/new.tsx|$ts_bad|ui/x/new.tsx is not formatted: run scripts/format.sh|1"
  "generated page contract|ui/bridge/contract.ts|$ts_bad||0"
  "build folder|build/gen.cpp|$cpp_bad||0"
)

for c in "${cases[@]}"; do
  IFS='|' read -r name file text want_out want_rc <<<"$c"
  tree="$tmp/${name// /-}"
  cp -a "$t" "$tree"
  mkdir -p "$(dirname "$tree/$file")"
  printf '%s\n' "$text" >"$tree/$file"
  out=$("$tree/scripts/format.sh" --check 2>"$tmp/err")
  rc=$?
  problem=""
  [ "$rc" = "$want_rc" ] || problem="exit $rc, expected $want_rc"
  [ "$out" = "$want_out" ] || problem+=" printed '$out'"
  # What the check names, formatting fixes; what it leaves alone stays as it was.
  if [ -z "$problem" ]; then
    "$tree/scripts/format.sh" 2>>"$tmp/err" || problem="format.sh failed"
    "$tree/scripts/format.sh" --check >/dev/null 2>>"$tmp/err" || problem+=" still not formatted after format.sh"
    [ -n "$want_out" ] || [ "$(cat "$tree/$file")" = "$text" ] || problem+=" format.sh changed $file"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL $name: $problem"; echo "  stderr: $(cat "$tmp/err")"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done
exit $((failures > 0))
