#!/bin/sh
# Whatever the display does to the window, the run ends as it would have: status 0, every
# sheet written, "Done!" and nothing on standard error.
#   closed         closed under a window manager (WM) as soon as it is shown, many times
#                  over: by its close message, and under openbox also through the manager
#                  (_NET_CLOSE_WINDOW); half the closes race the end of the run
#   destroyed      destroyed by another client
#   dragged        a drag from a window that does not exist: its replies fail
# These three make X protocol errors; the window goes, the run holds for a sheet fed
# through a named pipe, then goes on.
#   stopped        the X server stopped, once the window is up
#   grabbed        the X server held by another client, once the window is up
#   unmapped       a window manager that never maps the window, as a hung one
# With these the window can neither be drawn nor closed: once its sheets are written the
# run still ends (here within 20 s; it takes about half a second).
#   odd-authority  XAUTHORITY a named pipe nobody writes to, /dev/zero or /dev/urandom:
#                  the run is headless, and does not wait for the file.
#   window_trouble_test.sh TESSAROW X_WINDOW SAMPLE.png REORDERED.png HOW [WM]
set -eu
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
tool=$(absolute "$1")
probe=$(absolute "$2")
sample=$(absolute "$3")
expected=$(absolute "$4")
how=$5
wm=${6:-}
if [ -n "$wm" ] && ! command -v "$wm" >/dev/null; then
  echo "SKIPPED: $wm is not installed (package $wm)"
  exit 77
fi
. "$(dirname "$0")/xvfb.sh"

enter_test_folder
helper=
trap 'kill $helper 2>/dev/null || true; leave_test_folder' EXIT
if [ -n "$wm" ]; then
  "$wm" >/dev/null 2>&1 &
  helper=$!
  "$probe" wait-manager - || { echo "FAIL: $wm did not start"; exit 1; }
fi

# check_run STATUS: the run's status and everything it left.
check_run() {
  [ "$1" -eq 0 ] || { echo "FAIL: exit status $1 ($how${wm:+ under $wm})"; cat err; exit 1; }
  for sheet in first.png second.png; do
    cmp -s "$sheet" "$expected" || { echo "FAIL: $sheet is not the reordered sample ($how)"; exit 1; }
  done
  [ "$(cat out)" = "Done!" ] || { echo "FAIL: standard output was: $(cat out)"; exit 1; }
  [ ! -s err ] || { echo "FAIL: standard error was: $(cat err)"; exit 1; }
}

# start_run: a run whose first sheet is a named pipe, returning once its window is shown.
# The run opens the pipe once the pass has begun; the sheet goes in at feed_run.
start_run() {
  rm -f 'pipe\first.png' first.png reading go
  mkfifo 'pipe\first.png'
  cp "$sample" second.png
  "$tool" NWSE 32x32 'pipe\first.png' second.png >out 2>err &
  pid=$!
  (exec 5>'pipe\first.png'; : >reading; while [ ! -e go ]; do sleep 0.02; done; cat "$sample" >&5) &
  feeder=$!
  helper="$helper $feeder"
  "$probe" wait-open Example || { echo "FAIL: no window titled Example appeared"; exit 1; }
}

# The window is set up before the pass begins.
wait_for_pass() {
  for _ in $(seq 1 400); do [ -e reading ] && break; sleep 0.05; done
  [ -e reading ] || { echo "FAIL: the run did not begin its pass"; exit 1; }
}

feed_run() {
  : >go
  wait "$feeder" || true
}

# end_run SECONDS: waits that long at most for the run, then checks it.
end_run() {
  for _ in $(seq 1 $(($1 * 20))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then echo "FAIL: still running $1 s after its sheets were fed ($how)"; exit 1; fi
  status=0
  wait "$pid" || status=$?
  pid=
  check_run "$status"
}

case $how in
  closed|destroyed|dragged)
    runs=1
    [ "$how" != closed ] || runs=16
    for run in $(seq 1 "$runs"); do
      start_run
      action=$how
      [ "$how" != closed ] || action=close
      [ "$how" != closed ] || [ "$wm" != openbox ] || [ $((run % 2)) -eq 0 ] || action=net-close
      [ "$how" != destroyed ] || action=destroy
      [ "$how" != dragged ] || action=bogus-drag
      "$probe" "$action" Example
      # Every other pair of closes races the end of the run.
      if [ "$how" != closed ] || [ $((run % 4)) -ge 2 ]; then
        "$probe" wait-closed Example || { echo "FAIL: the window did not go ($action)"; exit 1; }
        kill -0 "$pid" 2>/dev/null || { echo "FAIL: the run ended when the window went ($action, run $run)"; cat err; exit 1; }
      fi
      feed_run
      end_run 20
    done
    echo "$runs runs went on to their end with the window $how${wm:+ under $wm}" ;;
  stopped|grabbed)
    start_run
    wait_for_pass
    if [ "$how" = stopped ]; then
      kill -STOP "$xvfb"
    else
      "$probe" grab 60 >grabbed &
      helper="$helper $!"
      for _ in $(seq 1 200); do [ -s grabbed ] && break; sleep 0.05; done
      [ -s grabbed ] || { echo "FAIL: the server could not be grabbed"; exit 1; }
    fi
    feed_run
    end_run 20
    echo "the run ended with its display $how" ;;
  unmapped)
    "$probe" hold-maps 60 >asked &
    helper="$helper $!"
    for _ in $(seq 1 200); do [ -s asked ] && break; sleep 0.05; done
    [ -s asked ] || { echo "FAIL: no stand-in for a window manager"; exit 1; }
    # The pipe holds the run until its window has been asked for.
    mkfifo 'pipe\first.png'
    cp "$sample" second.png
    "$tool" NWSE 32x32 'pipe\first.png' second.png >out 2>err &
    pid=$!
    for _ in $(seq 1 400); do grep -qx Example asked && break; sleep 0.05; done
    grep -qx Example asked || { echo "FAIL: the run asked for no window"; exit 1; }
    cat "$sample" >'pipe\first.png'
    end_run 20
    echo "the run ended with its window never mapped" ;;
  odd-authority)
    mkfifo authority
    for file in "$PWD/authority" /dev/zero /dev/urandom; do
      cp "$sample" first.png
      cp "$sample" second.png
      status=0
      XAUTHORITY=$file timeout 20 "$tool" NWSE 32x32 first.png second.png >out 2>err || status=$?
      [ "$status" -ne 124 ] || { echo "FAIL: still running after 20 s with XAUTHORITY=$file"; exit 1; }
      check_run "$status"
    done
    echo "runs were headless with XAUTHORITY a pipe, /dev/zero and /dev/urandom" ;;
  *) echo "usage: window_trouble_test.sh ... closed|destroyed|dragged|stopped|grabbed|unmapped|odd-authority [WM]"; exit 2 ;;
esac
