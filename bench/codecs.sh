#!/usr/bin/env bash
# Each codec's round trip on the 20-megapixel photograph: pelora-cli compare --codecs C (load the
# BMP, code, write the file, read it back, decode, keep the file and the rendition as PNG)
# against the codec's reference tools doing the same work at the same settings and threads:
#   webp  cwebp -q Q + dwebp                             one thread, pinned to one CPU
#   avif  avifenc -j all -y 420 --min q --max q + avifdec -j all   every CPU (so does ours)
#   jxl   cjxl -q Q + djxl                               every CPU (so does ours)
# The tools read a PPM (avifenc reads no PPM: a PNG) and write a PNG, as ours does. Runs are
# interleaved pairs; prints medians and the median of the pairwise ratios (target: 1.10 or less).
# BENCH_CODECS picks codecs (default "webp avif jxl"), BENCH_QUALITY the quality (default 64),
# BENCH_RUNS the pairs (default 5; AVIF at 20 MP takes tens of seconds a run).
set -euo pipefail
source "$(dirname "$0")/common.sh"

export TMPDIR="$BENCH_DIR"
q=${BENCH_QUALITY:-64}
runs=${BENCH_RUNS:-5}
cpus=$(getconf _NPROCESSORS_ONLN)  # nproc would follow the OMP_NUM_THREADS=1 of common.sh
one="taskset -c 1"
all="taskset -c 0-$((cpus - 1))"
out="$BENCH_DIR/codecs"
mkdir -p "$out"
[ -s "$BENCH_DIR/photo.ppm" ] || /usr/bin/convert "$PHOTO_BMP" "$BENCH_DIR/photo.ppm"
[ -s "$BENCH_DIR/photo.png" ] || /usr/bin/convert "$PHOTO_BMP" "$BENCH_DIR/photo.png"
ppm="$BENCH_DIR/photo.ppm"
png="$BENCH_DIR/photo.png"
avif_q=$((((100 - q) * 63 + 50) / 100))
echo "picture: $PHOTO_BMP, quality $q (AVIF quantizer $avif_q), $cpus CPUs"

ours() { echo "$1 $PELORA_CLI compare $PHOTO_BMP --codecs $2 --quality $q -o $out/ours"; }
for codec in ${BENCH_CODECS:-webp avif jxl}; do
  echo "== $codec"
  case $codec in
    webp)
      bench_pairs "$runs" \
        "cwebp+dwebp" "$one sh -c 'cwebp -quiet -q $q $ppm -o $out/peer.webp && dwebp -quiet $out/peer.webp -o $out/peer.png'" \
        "pelora-cli compare" "$(ours "$one" webp)"
      if cmp -s "$out/peer.webp" "$out/ours/webp.webp"; then
        echo "file: identical to cwebp's"
      else
        echo "file: DIFFERS from cwebp's"
      fi
      ;;
    avif)
      bench_pairs "$runs" \
        "avifenc+avifdec" "$all sh -c 'avifenc -j all -y 420 --min $avif_q --max $avif_q $png $out/peer.avif >/dev/null && avifdec -j all $out/peer.avif $out/peer.png >/dev/null'" \
        "pelora-cli compare" "$(ours "$all" avif)"
      echo "sizes: avifenc $(stat -c %s "$out/peer.avif"), ours $(stat -c %s "$out/ours/avif.avif")"
      ;;
    jxl)
      bench_pairs "$runs" \
        "cjxl+djxl" "$all sh -c 'cjxl -q $q --num_threads=$cpus $ppm $out/peer.jxl 2>/dev/null && djxl $out/peer.jxl $out/peer.png --num_threads=$cpus 2>/dev/null'" \
        "pelora-cli compare" "$(ours "$all" jxl)"
      echo "sizes: cjxl $(stat -c %s "$out/peer.jxl"), ours $(stat -c %s "$out/ours/jxl.jxl")"
      ;;
  esac
done
