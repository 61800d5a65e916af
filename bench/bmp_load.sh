#!/usr/bin/env bash
# Load and save of a 20-megapixel Windows bitmap: pelora-cli edit with no operation beside
# GraphicsMagick and ImageMagick doing the same work, with times, ratios and peak memory.
set -euo pipefail
source "$(dirname "$0")/common.sh"

out="$BENCH_DIR/out"
bench_compare \
  "pelora-cli edit" "$PELORA_CLI edit $PHOTO_BMP -o $out-pelora.bmp" \
  "gm convert" "gm convert $PHOTO_BMP BMP3:$out-gm.bmp" \
  "ImageMagick convert" "/usr/bin/convert $PHOTO_BMP BMP3:$out-im.bmp"

echo "peak memory:"
echo "  pelora-cli edit      $(bench_peak_mem $PELORA_CLI edit "$PHOTO_BMP" -o "$out-pelora.bmp")"
echo "  gm convert           $(bench_peak_mem gm convert "$PHOTO_BMP" "BMP3:$out-gm.bmp")"
echo "  ImageMagick convert  $(bench_peak_mem /usr/bin/convert "$PHOTO_BMP" "BMP3:$out-im.bmp")"
cmp -s "$out-pelora.bmp" "$out-gm.bmp" && echo "pelora-cli and gm wrote identical files"
rm -f "$out"-*.bmp
