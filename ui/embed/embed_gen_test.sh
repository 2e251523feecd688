#!/bin/bash
# embed_gen on small pages: every file, nested ones too, is in the table by its path with its
# type, in the same order and with the same bytes however the files were made; a file of a kind
# it has no type for, or a page without index.html, stops it.
# Usage: embed_gen_test.sh EMBED_GEN
set -u
gen=$1
tmp=$(mktemp -d /tmp/tv-embed-gen.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

page() {  # page DIR ORDER...: writes the same four files in the given order
  mkdir -p "$1/assets/fonts"
  local d=$1 f
  shift
  for f in "$@"; do
    case $f in
      html) echo '<!doctype html><script type="module" src="./assets/index-Ab1_x.js"></script>' >"$d/index.html" ;;
      js) echo 'import("./ObjectBrowser-Dr_SfhJn.js");' >"$d/assets/index-Ab1_x.js" ;;
      chunk) echo 'export const x = 1;' >"$d/assets/ObjectBrowser-Dr_SfhJn.js" ;;
      font) printf '\x77\x4f\x46\x32\x00\x01' >"$d/assets/fonts/a.woff2" ;;
    esac
  done
}

page "$tmp/a" html js chunk font
page "$tmp/b" font chunk js html
"$gen" "$tmp/a.cpp" "$tmp/a" || fail "embed_gen failed on a page"
"$gen" "$tmp/b.cpp" "$tmp/b" || fail "embed_gen failed on the same page made in another order"
cmp -s "$tmp/a.cpp" "$tmp/b.cpp" || fail "the same page gave two tables: $(diff "$tmp/a.cpp" "$tmp/b.cpp" | head)"

rows=$(grep -o '^    {"[^"]*", "[^"]*"' "$tmp/a.cpp" | sed 's/^    {//')
expected='"/assets/ObjectBrowser-Dr_SfhJn.js", "text/javascript"
"/assets/fonts/a.woff2", "font/woff2"
"/assets/index-Ab1_x.js", "text/javascript"
"/index.html", "text/html"'
[ "$rows" = "$expected" ] || fail "table rows:"$'\n'"$rows"
grep -q 'std::array<wv::EmbeddedFile, 4>' "$tmp/a.cpp" || fail "the table does not hold 4 files"

echo 'x' >"$tmp/a/assets/notes.md"
out=$("$gen" "$tmp/c.cpp" "$tmp/a" 2>&1) && fail "a file without a known type was embedded"
grep -q 'no content type for /assets/notes.md' <<<"$out" || fail "unknown type: $out"
[ -e "$tmp/c.cpp" ] && fail "a table was written for a page it refused"

rm "$tmp/b/index.html"
out=$("$gen" "$tmp/d.cpp" "$tmp/b" 2>&1) && fail "a page without index.html was embedded"
grep -q 'no index.html' <<<"$out" || fail "no index.html: $out"
echo "embed_gen: 4 files in path order with their types, the same table for the same page, refusals named"
