#!/usr/bin/env bash
# Pictures as phones and cameras write them, opened in the real program as a user would:
# - for each of the eight EXIF orientations, `pelora FILE` shows the JPEG upright: a copy with
#   Ctrl+C has exactly the pixels `pelora-cli edit` gives (which the command tests hold to
#   djpeg's decoding turned as ImageMagick's -auto-orient turns it);
# - a 6000 x 4000 16-bit PNG pasted from the clipboard (Ctrl+V) comes in whole, each channel
#   reduced to its nearest 8-bit level, with nothing written to stderr.
# Exit code 77 (skipped) only when Xvfb, xdotool, xclip, exiftool or ImageMagick is missing.
set -uo pipefail
program=$1
cli=$2
picture=$3
x_tools="xclip exiftool convert"
source "$(dirname "$0")/x_session.sh"

start_xvfb
mkdir "$work/tmp"
# A desktop session has its runtime folder; without one Qt says so on stderr.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
cd "$work" || exit 1
for orientation in 1 2 3 4 5 6 7 8; do
  file="turned$orientation.jpg"
  exiftool -q -n -Orientation="$orientation" -o "$work/$file" "$picture" || exit 1
  "$cli" edit "$work/$file" -o "$work/expected.bmp" >/dev/null || exit 1
  window_name="\\\\${file//./\\.}\$"
  start_program "$program" "$file"
  expect_copy "$work/expected.bmp" "orientation $orientation"
  close_with_alt_f4
done

# One colour over the whole picture keeps the file small; 16 bits a channel, levels that
# 8 bits cannot hold: 40000, 20000 and 10000 of 65535 are nearest to 156, 78 and 39.
convert -size 6000x4000 xc:'#9C404E202710' -depth 16 "PNG48:$work/deep.png" || exit 1
identify -format '%wx%h %z bits\n' "$work/deep.png"
python3 - "$work/expected.bmp" <<'PY' || exit 1
import struct, sys
width, height = 6000, 4000
row = bytes([39, 78, 156]) * width
header = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", 54 + len(row) * height, 0, 0, 54, 40, width,
                     height, 1, 24, 0, len(row) * height, 0, 0, 0, 0)
with open(sys.argv[1], "wb") as f:
    f.write(header)
    f.write(row * height)
PY
"$cli" edit "$work/expected.bmp" -o "$work/expected-own.bmp" >/dev/null || exit 1
unset window_name
start_program "$program"
xclip -selection clipboard -t image/png -i "$work/deep.png"
xdotool key ctrl+v
expect_copy "$work/expected-own.bmp" "6000 x 4000 16-bit PNG pasted"
close_with_alt_f4
if [ -s "$work/app.log" ]; then
  echo "the program wrote to stdout or stderr:"
  cat "$work/app.log"
  exit 1
fi
echo "nothing on stderr"
