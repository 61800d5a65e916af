#!/usr/bin/env bash
# The edit dialog in real windows on a virtual X server: the caption and client size of each
# page, and the busy page animating (two screenshots 300 ms apart differ in the animation's
# frame) while an octree reduction of a 20-megapixel picture runs, with the window beneath
# still painted; afterwards the animation thread has ended. Screenshots are kept in the
# directory given as the second argument, if any.
# Exit code 77 (skipped) only when Xvfb, xdotool or ImageMagick is missing.
set -uo pipefail
driver=$1
keep=${2:-}
x_tools="import convert compare"
source "$(dirname "$0")/../app/x_session.sh"
start_xvfb

# Waits for a window named exactly $1 and prints its id.
find_window() {
  local id=
  for _ in $(seq 400); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$app_pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# The size of a window as "WxH".
size_of() {
  xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'
}

failed=0
check() {  # description, expected, actual
  if [ "$2" = "$3" ]; then echo "ok: $1 = $3"; else echo "FAILED: $1: expected $2, got $3"; failed=1; fi
}

# The modal pages: caption and client size, then Escape closes them with cancel.
for page in resize:サイズ変更または減色処理:252x135 emboss:エンボス効果処理:181x110; do
  IFS=: read -r name caption size <<<"$page"
  "$driver" "$name" >"$work/$name.out" 2>"$work/$name.err" &
  app_pid=$!
  window=$(find_window "$caption") || { echo "FAILED: no window \"$caption\""; cat "$work/$name.err" "$work/$name.out"; wait "$app_pid"; echo "driver exit $?"; exit 1; }
  check "$name page client size" "$size" "$(size_of "$window")"
  [ -n "$keep" ] && import -window root "$keep/dialog_$name.png"
  xdotool windowfocus --sync "$window" key Escape
  wait "$app_pid"
  app_pid=
  check "$name page result" "$name cancel" "$(cut -d' ' -f1,2 "$work/$name.out")"
done

# The busy page during a long reduction.
"$driver" busy 20 >"$work/busy.out" 2>"$work/busy.err" &
app_pid=$!
window=$(find_window "KW Pelora") || { echo "FAILED: no busy window"; cat "$work/busy.err" "$work/busy.out"; wait "$app_pid"; echo "driver exit $?"; exit 1; }
check "busy page client size" "100x52" "$(size_of "$window")"
eval "$(xdotool getwindowgeometry --shell "$window")"
crop="64x26+$((X + 20))+$((Y + 10))"
# A screenshot of the whole screen: $1 names it.
shot() {
  import -window root "$work/$1.png"
}
# On a loaded machine a screenshot can take long enough for a whole pass of three frames to
# go by; a few pairs are tried, and the first pair 300 ms apart that differs passes.
changed=
for attempt in 1 2 3 4 5; do
  shot shot1
  sleep 0.3
  shot shot2
  kill -0 "$app_pid" 2>/dev/null || { echo "FAILED: the reduction ended before the screenshots"; failed=1; break; }
  for n in 1 2; do
    convert "$work/shot$n.png" -crop "$crop" +repage "$work/frame$n.png"
  done
  differing=$(compare -metric AE "$work/frame1.png" "$work/frame2.png" null: 2>&1)
  if [ "${differing%% *}" -gt 0 ] 2>/dev/null; then
    changed="$differing pixels, pair $attempt"
    break
  fi
done
if [ -n "$changed" ]; then
  echo "ok: the animation frame changed between two screenshots 300 ms apart ($changed)"
else
  echo "FAILED: the animation frame did not change"
  failed=1
fi
# The window beneath stays painted: a spot beside the busy page shows its colour.
painted=$(convert "$work/shot2.png" -crop "1x1+$((X + 300))+$((Y + 200))" -format '%[pixel:p{0,0}]' info:)
check "the window beneath is painted" "srgb(0,128,128)" "$painted"
[ -n "$keep" ] && cp "$work/shot1.png" "$keep/busy_1.png" && cp "$work/shot2.png" "$keep/busy_2.png"
wait "$app_pid"
rc=$?
app_pid=
cat "$work/busy.out"
check "driver exit code" 0 "$rc"
grep -q "animation thread ended" "$work/busy.out" || { echo "FAILED: the animation thread still ran"; failed=1; }
exit "$failed"
