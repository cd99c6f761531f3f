#!/usr/bin/env bash
# Draws the window icon: an invoice sheet with a folded corner, a dark blue header band, light
# blue line rows and a dark blue total bar. Writes assets/Kolvaro.png (256 x 256),
# assets/Kolvaro.ico (16, 32, 48, 256) and the desktop's icon theme sizes
# assets/hicolor/Kolvaro-{16,24,32,48,64,128}.png (Kolvaro.png is the 256 one). Needs ImageMagick 6 (`convert`).
set -euo pipefail
cd "$(dirname "$0")/.."

dark='#1F4E78'
light='#EAF2F8'
mid='#9DB9D3'
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The sheet spans x 44..212, y 16..240; the corner fold takes 40 px at the top right.
convert -size 256x256 xc:none \
  -fill 'rgba(0,0,0,0.28)' -draw "polygon 50,24 178,24 218,64 218,246 50,246" \
  -channel A -blur 0x5 +channel \
  -fill white -stroke "$dark" -strokewidth 4 \
  -draw "polygon 44,16 172,16 212,56 212,240 44,240" \
  -stroke none -fill "$dark" -draw "polygon 46,18 170,18 186,34 186,74 46,74" \
  -fill white -draw "rectangle 62,34 124,44" -draw "rectangle 62,52 104,58" \
  -fill "$light" -stroke "$dark" -strokewidth 4 -draw "polygon 172,16 172,56 212,56" \
  -stroke none \
  -fill "$light" -draw "rectangle 58,92 198,110" -draw "rectangle 58,134 198,152" \
  -fill "$mid" -draw "rectangle 66,98 136,104" -draw "rectangle 158,98 190,104" \
  -draw "rectangle 66,119 124,125" -draw "rectangle 158,119 190,125" \
  -draw "rectangle 66,140 144,146" -draw "rectangle 158,140 190,146" \
  -draw "rectangle 66,161 118,167" -draw "rectangle 158,161 190,167" \
  -fill "$dark" -draw "rectangle 112,190 198,218" \
  -fill white -draw "rectangle 122,200 150,208" -draw "rectangle 160,200 190,208" \
  -fill "$dark" -draw "rectangle 58,196 96,202" -draw "rectangle 58,208 84,212" \
  "$tmp/Kolvaro-256.png"

for size in 16 24 32 48 64 128; do
  # Small sizes are drawn from the large one; a light sharpening keeps the band edges crisp.
  convert "$tmp/Kolvaro-256.png" -filter Lanczos -resize "${size}x${size}" -unsharp 0x0.6 \
    "$tmp/Kolvaro-$size.png"
done

mkdir -p assets
convert "$tmp/Kolvaro-256.png" -strip "PNG32:assets/Kolvaro.png"
convert "$tmp/Kolvaro-16.png" "$tmp/Kolvaro-32.png" "$tmp/Kolvaro-48.png" "$tmp/Kolvaro-256.png" \
  -depth 8 -strip assets/Kolvaro.ico
mkdir -p assets/hicolor
for size in 16 24 32 48 64 128; do
  convert "$tmp/Kolvaro-$size.png" -strip "PNG32:assets/hicolor/Kolvaro-$size.png"
done
echo "assets/Kolvaro.png, assets/Kolvaro.ico und assets/hicolor/ geschrieben"
