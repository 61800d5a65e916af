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
if cmp -s "$out/peer.jpg" "$out/ours.jpg"; then
  echo "compressed bytes: identical to cjpeg"
else
  echo "compressed bytes: differ from cjpeg (cjpeg writes the BMP's resolution into its header)"
fi
