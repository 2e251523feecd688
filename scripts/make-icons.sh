#!/usr/bin/env bash
# Makes the program's icon files in icons/ from icons/icon.svg; the results are committed, so a
# build needs none of these tools. Needs rsvg-convert (librsvg2-bin), png2icns (icnsutils) and
# ImageMagick's convert.
set -euo pipefail
icons=$(cd "$(dirname "$0")/../icons" && pwd)
for tool in rsvg-convert png2icns convert; do
  command -v $tool >/dev/null || { echo "make-icons: $tool is not installed" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Each size drawn from the SVG, not scaled from another size.
for size in 16 24 32 48 64 128 256 512; do
  rsvg-convert -w $size -h $size "$icons/icon.svg" -o "$tmp/$size.png"
done
cp "$tmp/32.png" "$icons/32x32.png"
cp "$tmp/128.png" "$icons/128x128.png"
cp "$tmp/256.png" "$icons/128x128@2x.png"
png2icns "$icons/icon.icns" "$tmp"/{32,128,256,512}.png >/dev/null
# No time stamps, so that the same SVG makes the same files.
convert "$tmp"/{16,24,32,48,64,256}.png -define png:exclude-chunks=date,time "$icons/icon.ico"
echo "make-icons: wrote 32x32.png 128x128.png 128x128@2x.png icon.icns icon.ico in $icons"
