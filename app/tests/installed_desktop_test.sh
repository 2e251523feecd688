#!/bin/bash
# `cmake --install` of this build tree with --prefix into a staging folder puts in what a Linux
# desktop expects: the entry share/applications/ID.desktop, which desktop-file-validate accepts,
# naming the program's link in bin below that prefix and the icon by ID, and the icon in
# hicolor's folders at the sizes of icons/ and as the SVG.
# Usage: installed_desktop_test.sh CMAKE BUILD_DIR SOURCE_DIR ID   (exit 77 = skipped)
set -u
cmake=$1
build=$2
src=$3
id=$4
command -v desktop-file-validate >/dev/null ||
  { echo "SKIP: desktop-file-validate (desktop-file-utils) is not installed"; exit 77; }
tmp=$(mktemp -d /tmp/tv-installed-desktop.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix="$tmp/stage/usr"
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install failed"; }

entry="$prefix/share/applications/$id.desktop"
[ -f "$entry" ] || fail "no $entry"
expected=$(printf '[Desktop Entry]\nType=Application\nName=Telvane\nExec="%s/bin/telvane"\nIcon=%s' "$prefix" "$id")
[ "$(cat "$entry")" = "$expected" ] || fail "the entry is not as expected:$(printf '\n')$(cat "$entry")"
validated=$(desktop-file-validate "$entry" 2>&1) && [ -z "$validated" ] || fail "desktop-file-validate: $validated"
[ "$(readlink -f "$prefix/bin/telvane")" = "$prefix/lib/telvane/telvane" ] && [ -x "$prefix/bin/telvane" ] ||
  fail "Exec's link does not lead to the installed program"

# A PNG's width and height, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }
for pair in 32x32:32x32.png 128x128:128x128.png 256x256:128x128@2x.png; do
  size=${pair%%:*} file=${pair#*:}
  icon="$prefix/share/icons/hicolor/$size/apps/$id.png"
  cmp -s "$icon" "$src/icons/$file" || fail "$icon is not icons/$file"
  [ "$(png_size "$icon")" = "$size" ] || fail "$icon is $(png_size "$icon"), not $size"
done
cmp -s "$prefix/share/icons/hicolor/scalable/apps/$id.svg" "$src/icons/icon.svg" || fail "no scalable icon"
echo "entry $id.desktop (Exec $prefix/bin/telvane, Icon $id) valid; icons 32, 128, 256 and scalable"
