#!/usr/bin/env bash
# The image operations on the 20-megapixel photograph, one thread, side by side with
# ImageMagick (and libvips where it has the operation). Each operation is timed alone: the
# whole command with it minus the same command without it (pelora-cli edit with no operation,
# "convert photo.bmp null:", "vips copy photo.bmp out.v"). Prints the operation times and the
# ratio ours / peer (below 1 is faster), and pelora-cli's peak memory for each. Times are
# processor time (user + system, mean of the runs): on a machine shared with other work the
# wall-clock medians of single-threaded runs mostly measure the neighbours.
# Usage: bench/imaging.sh [LABEL ...]   (only the named operations, e.g. mirror resize-smooth)
set -euo pipefail
only=("$@")
source "$(dirname "$0")/common.sh"

out="$BENCH_DIR/imaging"
mkdir -p "$out"
convert=/usr/bin/convert
ours_base="$PELORA_CLI edit $PHOTO_BMP -o $out/ours.bmp"
magick_base="$convert $PHOTO_BMP null:"
vips_base="vips copy $PHOTO_BMP $out/peer.v"

# bench_op LABEL "OURS-OPS" "MAGICK-OPS" ["VIPS-COMMAND"]
bench_op() {
  local label=$1 ours=$2 magick=$3 vips_cmd=${4:-}
  if [ ${#only[@]} -gt 0 ] && [[ " ${only[*]} " != *" $label "* ]]; then return 0; fi
  local args=(-n ours-base "$PIN $ours_base" -n ours "$PIN $ours_base $ours"
    -n magick-base "$PIN $magick_base" -n magick "$PIN $convert $PHOTO_BMP $magick null:")
  if [ -n "$vips_cmd" ]; then
    args+=(-n vips-base "$PIN $vips_base" -n vips "$PIN vips $vips_cmd")
  fi
  hyperfine -N --warmup 1 --runs "$BENCH_RUNS" --style none --export-json "$out/$label.json" \
    "${args[@]}" >/dev/null
  local mem
  mem=$(bench_peak_mem $ours_base $ours)
  python3 - "$out/$label.json" "$label" "$mem" <<'PY'
import json, sys
r = {x["command"]: x["user"] + x["system"] for x in json.load(open(sys.argv[1]))["results"]}
ours = r["ours"] - r["ours-base"]
line = f"{sys.argv[2]:<22} ours {ours:6.3f} s"
for peer in ("magick", "vips"):
    if peer in r:
        t = r[peer] - r[peer + "-base"]
        ratio = ours / t if t > 0 else float("nan")
        line += f"   {peer} {t:6.3f} s  ratio {ratio:5.2f}"
print(line + f"   peak {sys.argv[3]}")
PY
}

echo "picture: $PHOTO_BMP ($(stat -c %s "$PHOTO_BMP") bytes), $BENCH_RUNS runs each, CPU seconds"
bench_op quarter-turn "rotate-right" "-rotate 90" "rot $PHOTO_BMP $out/peer.v d90"
bench_op mirror "mirror-h" "-flop" "flip $PHOTO_BMP $out/peer.v horizontal"
bench_op rotate-45 "rotate 45" \
  "-interpolate nearest-neighbor -virtual-pixel black +distort SRT 45" \
  "rotate $PHOTO_BMP $out/peer.v 45 --interpolate nearest"
bench_op soften "soften" "-define convolve:scale=1 -convolve 0.08,0.12,0.08,0.12,0.2,0.12,0.08,0.12,0.08"
bench_op sharpen "sharpen" "-define convolve:scale=1 -convolve 0,-1,0,-1,5,-1,0,-1,0"
bench_op resize-nearest "resize 2009 1130" "-sample 2009x1130!" \
  "resize $PHOTO_BMP $out/peer.v 0.33333 --kernel nearest"
bench_op resize-smooth "resize 2009 1130 --smooth" "-scale 2009x1130!" \
  "shrink $PHOTO_BMP $out/peer.v 3 3"
bench_op octree-256 "reduce 256 --method octree" "-dither FloydSteinberg -colors 256"
bench_op median-cut-256 "reduce 256 --method variance" "-dither FloydSteinberg -colors 256"
