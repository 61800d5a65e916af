# Sourced by the end-to-end scripts: a virtual X server of its own, the real program started on
# it with a private temporary folder, and everything ended and removed on exit.
#   start_x_session PROGRAM [ARGUMENT...]
#                             sets work, DISPLAY, app_pid and window (the main window's id,
#                             found by the caption $window_name, the design caption by default)
#   start_xvfb                only the server: sets work and DISPLAY
#   start_program PROGRAM [ARGUMENT...]
#                             the program on that server (from the current folder): sets app_pid
#                             and window
#   expect_copy EXPECTED WHAT copies the picture with Ctrl+C until the copy, read back with
#                             xclip and written by `$cli edit`, equals the bitmap EXPECTED
# Exits 77 (skipped) when one of the tools named in $x_tools is missing.

for tool in Xvfb xdotool ${x_tools:-}; do
  command -v "$tool" >/dev/null || {
    echo "$tool missing: skipped"
    exit 77
  }
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
window=
# Waits for both to end, so a server still shutting down never overlaps the next test's.
end_x_session() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap end_x_session EXIT

# -noreset: without it the server resets when the readiness probe below disconnects, and a
# program connecting during that reset fails to start.
start_xvfb() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  local display
  display=":$(head -n1 "$work/display")"
  [ "$display" != ":" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=$display
  # The program gives up at once without a display, so make sure this one takes clients.
  for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && return; sleep 0.05; done
  echo "Xvfb on $DISPLAY takes no clients"
  cat "$work/xvfb.log"
  exit 1
}

start_x_session() {
  start_xvfb
  mkdir "$work/tmp"
  start_program "$@"
}

start_program() {
  local program=$1
  shift
  TMPDIR="$work/tmp" "$program" "$@" >"$work/app.log" 2>&1 &
  app_pid=$!
  for _ in $(seq 200); do
    window=$(xdotool search --name "${window_name:-^ HAROU WORKS - Pelora -\$}" 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$window" ] || {
    echo "no window with the caption ${window_name:-of the design}"
    cat "$work/app.log" "$work/xvfb.log"
    exit 1
  }
  xdotool windowfocus --sync "$window"
}

# The clipboard's picture, as the program's own bitmap writer writes it.
clipboard_picture() {
  xclip -selection clipboard -t image/bmp -o >"$work/clip.bmp" 2>/dev/null &&
    "$cli" edit "$work/clip.bmp" -o "$1" >/dev/null 2>&1
}

# Copies until the copy equals `expected` (an edit or a decode may still be running).
expect_copy() {
  local expected=$1 what=$2
  for _ in $(seq 100); do
    xdotool key ctrl+c
    sleep 0.1
    if clipboard_picture "$work/got.bmp" && cmp -s "$work/got.bmp" "$expected"; then
      echo "$what: the copy has the pixels of pelora-cli edit"
      return 0
    fi
    sleep 0.2
  done
  echo "$what: the copy differs from pelora-cli edit"
  cat "$work/app.log"
  exit 1
}

# Alt+F4 must end the program with exit code 0.
close_with_alt_f4() {
  xdotool key alt+F4
  for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$app_pid" 2>/dev/null; then
    echo "Alt+F4 did not end the program"
    exit 1
  fi
  wait "$app_pid"
  local rc=$?
  app_pid=
  [ "$rc" -eq 0 ] || { echo "exit code $rc"; cat "$work/app.log"; exit 1; }
}
