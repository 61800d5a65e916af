#!/usr/bin/env bash
# The search dialog in the real program on a virtual X server, driven by keys: Ctrl+F opens
# it, a pattern typed over a prepared tree and Enter search; for each order (Ctrl+N, A, E, Z,
# D) the rows are read one by one with Ctrl+C (the clipboard, through xclip) and the down
# arrow, and must equal what `pelora-cli find` prints for the same text and order; Ctrl+S on
# a picture row closes the dialog and the main window shows that picture.
# Usage: e2e_find.sh PELORA PELORA-CLI. Exit code 77 (skipped) only when Xvfb, xdotool or
# xclip is missing.
set -uo pipefail
program=$(realpath "$1")
cli=$(realpath "$2")
x_tools=xclip
source "$(dirname "$0")/../app/x_session.sh"
fail() {
  echo "FAIL: $*"
  [ -f "$work/app.log" ] && cat "$work/app.log"
  exit 1
}

# The tree: files of different sizes, extensions and times, a folder with a picture.
tree="$work/tree"
mkdir -p "$tree/sub/deep"
printf 'hello' >"$tree/a.txt"
head -c 3000 /dev/zero >"$tree/big.dat"
printf 'no extension' >"$tree/README"
head -c 1200 /dev/zero >"$tree/sub/c.TXT"
# A 2 x 2 24-bit Windows bitmap.
printf 'BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x10\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\x00\x00\x00\x00\xff\x00\xff\x00\x00\x00' \
  >"$tree/sub/deep/pic.bmp"
touch -d '2020-01-02 03:04' "$tree/a.txt"
touch -d '2019-05-06 07:08' "$tree/sub/c.TXT"
pattern='*>'

# The program starts in the tree, so the dialog lists it and the pattern is relative to it.
cd "$tree"
start_x_session "$program"
main=$window

# Waits for a window whose name matches the regular expression; prints its id.
wait_window() {
  local id=
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
    [ -n "$id" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "$id"
}

xdotool key ctrl+f
# The dialog lists the current folder at once; its caption then names that folder.
dialog=$(wait_window 'tree$')
[ -n "$dialog" ] || fail "Ctrl+F opened no search dialog"
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "$pattern"
xdotool key Return
[ -n "$(wait_window '^ 検索終了$')" ] || fail "the search did not end"

# Reads the first n rows by copying the selected row and moving down.
read_rows() {
  local n=$1
  for _ in $(seq "$n"); do
    xdotool key ctrl+c
    sleep 0.15
    xclip -o -selection clipboard 2>/dev/null
    echo
    xdotool key Down
  done
}

for order in name attr ext size date; do
  case $order in
    name) key=ctrl+n ;;
    attr) key=ctrl+a ;;
    ext) key=ctrl+e ;;
    size) key=ctrl+z ;;
    date) key=ctrl+d ;;
  esac
  (cd "$tree" && "$cli" find "$pattern" --order "$order") | sed -n 's/^path: //p' >"$work/want.$order"
  count=$(wc -l <"$work/want.$order")
  [ "$count" -ge 6 ] || fail "pelora-cli find gave $count rows for $order order"
  xdotool key "$key"
  sleep 0.3
  read_rows "$count" >"$work/got.$order"
  if ! diff "$work/want.$order" "$work/got.$order"; then
    fail "the dialog's rows in $order order differ from pelora-cli find"
  fi
  echo "$order order: $count rows equal to pelora-cli find"
done

# Back to name order, down to the picture, Ctrl+S: the main window shows it.
xdotool key ctrl+n
sleep 0.3
picture=$(grep -n 'pic\.bmp$' "$work/want.name" | head -n1)
[ -n "$picture" ] || fail "the picture is not among the rows"
line=${picture%%:*}
for _ in $(seq $((line - 1))); do xdotool key Down; done
xdotool key ctrl+s
caption=
for _ in $(seq 100); do
  caption=$(xdotool getwindowname "$main" 2>/dev/null)
  [ "$caption" = "${picture#*:}" ] && break
  sleep 0.05
done
[ "$caption" = "${picture#*:}" ] || fail "the main window shows \"$caption\", not ${picture#*:}"
[ -z "$(xdotool search --onlyvisible --name '^ 検索終了$' 2>/dev/null)" ] ||
  fail "the dialog is still open after Ctrl+S"
echo "Ctrl+S opened ${picture#*:} in the main window"
