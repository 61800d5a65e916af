#!/usr/bin/env bash
# The real program under a virtual X server, driven by keys as a user would: a picture pasted
# from the clipboard (Ctrl+V) is edited by the Edit menu's shortcuts and, after each edit,
# copied back (Ctrl+C); the copy must have exactly the pixels `pelora-cli edit` gives for the
# same operations. Last, Ctrl+0 opens the angle box, "-15" and Enter rotate as `rotate -15`.
# Exit code 77 (skipped) only when Xvfb, xdotool or xclip is missing.
set -uo pipefail
program=$1
cli=$2
picture=$3
x_tools=xclip
source "$(dirname "$0")/x_session.sh"

"$cli" edit "$picture" -o "$work/source.bmp" >/dev/null || exit 1
start_x_session "$program"

xclip -selection clipboard -t image/bmp -i "$work/source.bmp"
xdotool key ctrl+v
"$cli" edit "$work/source.bmp" -o "$work/expected.bmp" >/dev/null
expect_copy "$work/expected.bmp" "paste"

operations=()
for step in "ctrl+7 rotate-left" "ctrl+9 rotate-right" "ctrl+8 rotate-180" "ctrl+y mirror-v" \
  "ctrl+h mirror-h" "ctrl+g fisheye" "ctrl+6 soften" "ctrl+5 outline"; do
  read -r key operation <<<"$step"
  operations+=("$operation")
  "$cli" edit "$work/source.bmp" -o "$work/expected.bmp" "${operations[@]}" >/dev/null || exit 1
  xdotool key "$key"
  expect_copy "$work/expected.bmp" "$key ($operation)"
done

# The box shows "+2 度" with its whole text selected: typing replaces it.
xdotool key ctrl+0
sleep 0.3
xdotool type -- "-15"
xdotool key Return
"$cli" edit "$work/source.bmp" -o "$work/expected.bmp" "${operations[@]}" rotate -15 >/dev/null
expect_copy "$work/expected.bmp" "ctrl+0 -15 Enter (rotate -15)"

close_with_alt_f4
