#!/usr/bin/env bash
# What turning pictures upright and converting their profile to sRGB cost the round trip of
# the 20-megapixel photograph as a JPEG source (pelora-cli jpeg: decode the source, compress at
# quality 64, write, read back, decode). Each cost is measured in one build, as the ratio of
# two sources whose compressed pixels are the very same bytes:
# - orientation: the photograph with EXIF Orientation 6 against it without metadata;
# - profile: the photograph converted to Adobe RGB with that profile embedded, against the same
#   file with the profile left out (decoded as it is, without conversion).
# The targets are 1.10 and 1.30. Both commands run unpinned (the conversion shares its bands
# among the cores); bench_pairs gives the wall-time and the CPU-time ratios. With
# PELORA_CLI_BEFORE (a pelora-cli that neither turns nor converts, e.g. a build of an older
# commit) the source without metadata is also timed with both, to show that reading the
# metadata costs nothing.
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
rm -f "$out/turned.jpg" "$out/adobe.jpg"
exiftool -q -n -Orientation=6 -o "$out/turned.jpg" "$out/plain.jpg"
/usr/bin/convert "$PHOTO_BMP" -profile "$out/srgb.icc" -profile "$out/adobe.icc" -type TrueColor \
  "BMP3:$out/adobe.bmp"
cjpeg -quality 92 -outfile "$out/adobe-bare.jpg" "$out/adobe.bmp"
exiftool -q "-icc_profile<=$out/adobe.icc" -o "$out/adobe.jpg" "$out/adobe-bare.jpg"
"$PELORA_CLI" info "$out/adobe.jpg" | grep '^icc:'

export TMPDIR="$BENCH_DIR"
run() { echo "$PELORA_CLI jpeg $out/$1.jpg -o $out/ours.jpg"; }
echo "orientation (turned.jpg against plain.jpg):"
bench_pairs "$BENCH_RUNS" "plain" "$(run plain)" "turned" "$(run turned)"
echo "profile (adobe.jpg against adobe-bare.jpg):"
bench_pairs "$BENCH_RUNS" "adobe-bare" "$(run adobe-bare)" "adobe" "$(run adobe)"
if [ -n "${PELORA_CLI_BEFORE:-}" ]; then
  echo "reading the metadata (plain.jpg, before against this build):"
  bench_pairs "$BENCH_RUNS" "before" "$PELORA_CLI_BEFORE jpeg $out/plain.jpg -o $out/before.jpg" \
    "this build" "$(run plain)"
fi
