#!/usr/bin/env bash
# `pelora picture.jpg` on a virtual X server, the file named relative to the current folder:
# the window starts with the file's name in its caption, the picture in the upper view and its
# JPEG rendition at the default quality in the lower view, each pixel for pixel what
# `pelora-cli` gives for the same file. With a second argument the screenshot is kept there.
# Exit code 77 (skipped) only when Xvfb, xdotool or ImageMagick's import is missing.
set -uo pipefail
program=$1
cli=$2
picture=$3
keep_screenshot=${4:-}
x_tools="import convert python3"
window_name='\\picture\.jpg$'
source "$(dirname "$0")/x_session.sh"

cp "$picture" "$work/picture.jpg"
"$cli" edit "$work/picture.jpg" -o "$work/source.bmp" >/dev/null || exit 1
"$cli" jpeg "$work/picture.jpg" -o "$work/rendition.jpg" --quality 64 \
  --decoded "$work/rendition.bmp" >/dev/null || exit 1
convert "$work/source.bmp" "$work/source.ppm" && convert "$work/rendition.bmp" "$work/rendition.ppm" ||
  exit 1

# Where a picture appears unchanged in a screenshot (both binary PPM), as "x y", or nothing.
find_picture() {
  python3 - "$1" "$2" <<'PY'
import sys

def ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    return width, height, [pixels[y * width * 3:(y + 1) * width * 3] for y in range(height)]

sw, sh, shot = ppm(sys.argv[1])
pw, ph, pic = ppm(sys.argv[2])
for y in range(sh - ph + 1):
    x = shot[y].find(pic[0])
    while x >= 0:
        if x % 3 == 0 and all(shot[y + r][x:x + pw * 3] == pic[r] for r in range(ph)):
            print(x // 3, y)
            sys.exit(0)
        x = shot[y].find(pic[0], x + 1)
PY
}

cd "$work" || exit 1
start_x_session "$program" picture.jpg
echo "caption: $(xdotool getwindowname "$window")"
source_at= rendition_at=
for _ in $(seq 100); do
  import -window "$window" "$work/shot.png" 2>/dev/null && convert "$work/shot.png" "$work/shot.ppm"
  source_at=$(find_picture "$work/shot.ppm" "$work/source.ppm")
  rendition_at=$(find_picture "$work/shot.ppm" "$work/rendition.ppm")
  [ -n "$source_at" ] && [ -n "$rendition_at" ] && break
  sleep 0.2
done
[ -n "$keep_screenshot" ] && cp "$work/shot.png" "$keep_screenshot"
[ -n "$source_at" ] || { echo "the picture is not in the upper view"; cat "$work/app.log"; exit 1; }
[ -n "$rendition_at" ] || { echo "the rendition is not in the lower view"; cat "$work/app.log"; exit 1; }
read -r _ source_y <<<"$source_at"
read -r _ rendition_y <<<"$rendition_at"
[ "$source_y" -lt "$rendition_y" ] || { echo "source at $source_at, rendition at $rendition_at"; exit 1; }
echo "picture at $source_at, its rendition at $rendition_at, pixel for pixel"
close_with_alt_f4
