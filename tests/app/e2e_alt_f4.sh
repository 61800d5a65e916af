#!/usr/bin/env bash
# Starts the real program on a virtual X server, waits for its window, presses Alt+F4 and
# checks that it ends with exit code 0 and leaves no temporary JPEG file behind.
# Exit code 77 (skipped) only when Xvfb or xdotool is missing.
set -uo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"

start_x_session "$program"
echo "window $window: $(xdotool getwindowname "$window")"
close_with_alt_f4
left=$(find "$work/tmp" -name 'GOMI~*' | head -n1)
[ -z "$left" ] || { echo "temporary JPEG file left: $left"; exit 1; }
echo "ended with exit code 0, no temporary JPEG file left"
