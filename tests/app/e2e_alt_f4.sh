#!/usr/bin/env bash
# Starts the real program on a virtual X server, waits for its window, presses Alt+F4 and
# checks that it ends with exit code 0 and leaves no temporary JPEG file behind.
# Exit code 77 (skipped) only when Xvfb or xdotool is missing.
set -uo pipefail
program=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || {
  echo "Xvfb or xdotool missing: skipped"
  exit 77
}

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(head -n1 "$work/display")"
[ "$display" != ":" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=$display

mkdir "$work/tmp"
TMPDIR="$work/tmp" "$program" >"$work/app.log" 2>&1 &
app_pid=$!

window=
for _ in $(seq 200); do
  window=$(xdotool search --name '^ HAROU WORKS - Pelora -$' 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$window" ] || { echo "no window with the design caption"; cat "$work/app.log"; exit 1; }
echo "window $window: $(xdotool getwindowname "$window")"

xdotool windowfocus --sync "$window"
xdotool key alt+F4
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$app_pid" 2>/dev/null; then
  echo "Alt+F4 did not end the program"
  exit 1
fi
wait "$app_pid"
rc=$?
app_pid=
[ "$rc" -eq 0 ] || { echo "exit code $rc"; cat "$work/app.log"; exit 1; }
left=$(find "$work/tmp" -name 'GOMI~*' | head -n1)
[ -z "$left" ] || { echo "temporary JPEG file left: $left"; exit 1; }
echo "ended with exit code 0, no temporary JPEG file left"
