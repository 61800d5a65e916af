#!/usr/bin/env bash
# What turning pictures upright and converting their profile to sRGB cost the round trip of
# the 20-megapixel photograph as a JPEG source (pelora-cli jpeg: decode the source, compress at
# quality 64, write, read back, decode). Three sources made from the photograph: without
# metadata, with EXIF Orientation 6, and converted to Adobe RGB with that profile embedded.
# With PELORA_CLI_BEFORE (a pelora-cli that neither turns nor converts, e.g. a build of the
# commit before) each source is timed with both, and the ratios are the cost; the targets are
# 1.10 for the source without a profile and 1.30 for the one with it.
set -euo pipefail
source "$(dirname "$0")/common.sh"

out="$BENCH_DIR/pictures"
mkdir -p "$out"
# A profile with Adobe RGB (1998)'s primaries, white and curve, written by Little CMS.
cat >"$out/adobe.c" <<'C'
#include <lcms2.h>
int main(int argc, char** argv) {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* gamma = cmsBuildGamma(NULL, 563.0 / 256.0);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE adobe = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  return argc == 3 && cmsSaveProfileToFile(adobe, argv[1]) && cmsSaveProfileToFile(srgb, argv[2])
             ? 0 : 1;
}
C
cc -O1 -o "$out/adobe" "$out/adobe.c" -llcms2
"$out/adobe" "$out/adobe.icc" "$out/srgb.icc"
cjpeg -quality 92 -outfile "$out/plain.jpg" "$PHOTO_BMP"
exiftool -q -n -Orientation=6 -o "$out/turned.jpg" "$out/plain.jpg"
/usr/bin/convert "$PHOTO_BMP" -profile "$out/srgb.icc" -profile "$out/adobe.icc" -quality 92 \
  "$out/adobe.jpg"

export TMPDIR="$BENCH_DIR"
for source in plain turned adobe; do
  echo "source: $source.jpg"
  if [ -n "${PELORA_CLI_BEFORE:-}" ]; then
    bench_compare \
      "before" "$PELORA_CLI_BEFORE jpeg $out/$source.jpg -o $out/before.jpg" \
      "pelora-cli jpeg" "$PELORA_CLI jpeg $out/$source.jpg -o $out/ours.jpg"
  else
    bench_compare \
      "djpeg+cjpeg+djpeg" "sh -c 'djpeg -outfile $out/peer.ppm $out/$source.jpg && cjpeg -quality 64 -outfile $out/peer.jpg $out/peer.ppm && djpeg -outfile $out/peer-back.ppm $out/peer.jpg'" \
      "pelora-cli jpeg" "$PELORA_CLI jpeg $out/$source.jpg -o $out/ours.jpg"
  fi
done
