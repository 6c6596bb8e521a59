#!/bin/sh
# The pass goes on when its window goes, closed by the user or with its X server killed:
# every sheet is written and the run ends as it would have. Only on a terminal is it said,
# once. A sheet fed through a named pipe holds the run while the window goes. With the
# server stopped from the start (it takes connections and never answers), the run is
# headless from the start, and silent.
#   window_lost_test.sh TESSAROW X_WINDOW SAMPLE.png REORDERED.png closed|killed|stopped [terminal]
set -eu
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
tool=$(absolute "$1")
probe=$(absolute "$2")
sample=$(absolute "$3")
expected=$(absolute "$4")
how=$5
terminal=${6:-}
if [ -n "$terminal" ] && ! command -v script >/dev/null; then
  echo "SKIPPED: script is not installed (package util-linux)"
  exit 77
fi
. "$(dirname "$0")/xvfb.sh"

enter_test_folder

mkfifo 'pipe\first.png'
cp "$sample" second.png
[ "$how" != stopped ] || kill -STOP "$xvfb"
if [ -n "$terminal" ]; then
  script -qfec "\"$tool\" NWSE 32x32 'pipe\\first.png' second.png" typescript </dev/null >/dev/null &
else
  "$tool" NWSE 32x32 'pipe\first.png' second.png >out 2>err &
fi
pid=$!
[ "$how" = stopped ] || "$probe" wait-open Example || { echo "FAIL: no window titled Example appeared"; exit 1; }
case $how in
  closed)
    "$probe" close Example
    "$probe" wait-closed Example || { echo "FAIL: the window did not close"; exit 1; } ;;
  killed)
    # A display lost while the window is still being set up (it shows a little before)
    # means a run without a window from the start, with nothing to say. Past that, the tool
    # finds the display gone at its next look, a few milliseconds on, and tells the terminal
    # at the first sheet drawn after that.
    [ -z "$terminal" ] || sleep 0.5
    kill -KILL "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    xvfb=
    [ -z "$terminal" ] || sleep 0.5 ;;
esac
# Still waiting for the sheet: the window going did not end the run.
kill -0 "$pid" 2>/dev/null || { echo "FAIL: the run ended when the window went ($how)"; exit 1; }
cat "$sample" >'pipe\first.png'
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat err typescript 2>/dev/null; exit 1; }
for sheet in first.png second.png; do
  cmp -s "$sheet" "$expected" || { echo "FAIL: $sheet is not the reordered sample"; exit 1; }
done
notice="the window was closed or lost its display; the run goes on without it"
if [ -n "$terminal" ]; then
  said=$(grep -c "$notice" typescript || true)
  once=1
  [ "$how" != stopped ] || once=0
  [ "$said" -eq "$once" ] || { echo "FAIL: the terminal was told $said times:"; cat typescript; exit 1; }
  grep -q 'Done!' typescript || { echo "FAIL: no Done! on the terminal"; cat typescript; exit 1; }
else
  [ "$(cat out)" = "Done!" ] || { echo "FAIL: standard output was: $(cat out)"; exit 1; }
  [ ! -s err ] || { echo "FAIL: standard error was: $(cat err)"; exit 1; }
fi
echo "run went on to its end with the window $how${terminal:+, said once on the terminal}"
