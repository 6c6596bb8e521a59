# Sourced by the window tests: start_xvfb starts a virtual X server of the test's own and
# exports DISPLAY for it; stop_xvfb ends it; enter_test_folder does both around a
# temporary folder the test then runs in, removed at exit with the server and with the
# process whose id the test leaves in $pid. The server picks a free display itself
# (-displayfd), so tests running side by side never share one, as `xvfb-run -a` may let
# them. $xvfb is the server's process id. Needs a folder to write "display" in: the
# current one. The screen is 1280x1024 unless $xvfb_screen names another size (WxH).
start_xvfb() {
  if ! command -v Xvfb >/dev/null; then
    echo "SKIPPED: Xvfb is not installed (package xvfb)"
    exit 77
  fi
  Xvfb -displayfd 3 -nolisten tcp -screen 0 "${xvfb_screen:-1280x1024}x24" 3>display 2>/dev/null &
  xvfb=$!
  for _ in $(seq 1 200); do [ -s display ] && break; sleep 0.05; done
  [ -s display ] || { echo "SKIPPED: Xvfb did not start"; exit 77; }
  DISPLAY=:$(cat display)
  export DISPLAY
}

stop_xvfb() {
  # A stopped server ends only once it goes on.
  [ -z "${xvfb:-}" ] || { kill "$xvfb"; kill -CONT "$xvfb"; wait "$xvfb"; } 2>/dev/null || true
  xvfb=
}

enter_test_folder() {
  dir=$(mktemp -d)
  xvfb=
  pid=
  trap 'leave_test_folder' EXIT
  cd "$dir"
  start_xvfb
}

leave_test_folder() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  stop_xvfb
  rm -rf "$dir"
}
