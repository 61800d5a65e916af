#!/usr/bin/env bash
# The preview's round trip on the 20-megapixel photograph: pelora-cli jpeg (load the BMP,
# compress at quality 64, write, read back, decode, write the rendition) against cjpeg followed
# by djpeg doing the same work. Prints both medians and the ratio; the target is 1.15 or less.
set -euo pipefail
source "$(dirname "$0")/common.sh"

export TMPDIR="$BENCH_DIR"
out="$BENCH_DIR/roundtrip"
mkdir -p "$out"
echo "picture: $PHOTO_BMP ($(stat -c %s "$PHOTO_BMP") bytes)"
bench_compare \
  "cjpeg+djpeg" "sh -c 'cjpeg -quality 64 -baseline -outfile $out/peer.jpg $PHOTO_BMP && djpeg -bmp -outfile $out/peer-back.bmp $out/peer.jpg'" \
  "pelora-cli jpeg" "$PELORA_CLI jpeg $PHOTO_BMP -o $out/ours.jpg --decoded $out/ours-back.bmp"
echo "peak memory, pelora-cli jpeg: $(bench_peak_mem "$PELORA_CLI" jpeg "$PHOTO_BMP" -o "$out/ours.jpg" --decoded "$out/ours-back.bmp")"
# cjpeg copies the BMP's resolution into the JFIF header (the first 20 bytes); the rest must match.
if cmp -s <(tail -c +21 "$out/peer.jpg") <(tail -c +21 "$out/ours.jpg"); then
  echo "compressed data after the JFIF header: identical to cjpeg"
else
  echo "compressed data after the JFIF header: DIFFERS from cjpeg"
fi
if cmp -s <(tail -c +55 "$out/peer-back.bmp") <(tail -c +55 "$out/ours-back.bmp"); then
  echo "rendition pixels: identical to djpeg"
else
  echo "rendition pixels: DIFFER from djpeg"
fi
