#!/bin/sh
# --preview under a virtual X server: after "Done!" the window stays open showing the
# written sheets, Right steps to the next, and the run ends when the window is closed (or
# with Escape), with status 0 and the sheets written. The second sheet's colours are none of
# the first's, so the window shows which one it plays.
#   preview_test.sh TESSAROW X_WINDOW SAMPLE.png REORDERED.png OTHER.png close|escape
set -eu
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
tool=$(absolute "$1")
probe=$(absolute "$2")
sample=$(absolute "$3")
expected=$(absolute "$4")
other=$(absolute "$5")
ending=$6
. "$(dirname "$0")/xvfb.sh"

enter_test_folder
cp "$sample" first.png
cp "$other" second.png
"$tool" --preview NWSE 32x32 first.png second.png >out 2>err &
pid=$!
"$probe" wait-open Example || { echo "FAIL: no window titled Example appeared"; exit 1; }
# The pass is over once "Done!" is out; the window is still there, playing the sheets.
for _ in $(seq 1 400); do [ -s out ] && break; sleep 0.05; done
[ "$(cat out)" = "Done!" ] || { echo "FAIL: standard output was: $(cat out)"; exit 1; }
cmp -s first.png "$expected" || { echo "FAIL: first.png is not the reordered sample"; exit 1; }
# shows IMAGE: whether the window comes to show IMAGE's colours on thousands of its pixels.
shows() {
  for _ in $(seq 1 200); do
    "$probe" shows Example "$1" 10000 >/dev/null && return 0
    sleep 0.05
  done
  return 1
}
shows "$expected" || { echo "FAIL: the preview does not show the first sheet"; exit 1; }
if "$probe" shows Example second.png 1 >/dev/null; then echo "FAIL: the second sheet shows too soon"; exit 1; fi
"$probe" key Example Right
shows second.png || { echo "FAIL: Right does not step to the second sheet"; exit 1; }
kill -0 "$pid" 2>/dev/null || { echo "FAIL: the run ended before the window was closed"; exit 1; }
case $ending in
  close) "$probe" close Example ;;
  escape) "$probe" key Example Escape ;;
esac
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat err; exit 1; }
[ ! -s err ] || { echo "FAIL: standard error was: $(cat err)"; exit 1; }
"$probe" wait-closed Example || { echo "FAIL: the window is still open"; exit 1; }
echo "preview shown until ended with $ending"
