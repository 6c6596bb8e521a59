#!/bin/sh
# Under a virtual X server with a screen of SCREEN pixels, the "Example" window opens at
# GEOMETRY ("X Y WIDTH HEIGHT"): its configured 1024 x 960 where that fits, else the
# largest size of its proportions that does, centred and all of it on screen, with the
# sheet's name, count and bar shown. The second sheet is a named pipe fed only once the
# window has been looked at, so the run holds with the first sheet on show.
#   window_fit_test.sh TESSAROW X_WINDOW SAMPLE.png SCREEN GEOMETRY
set -eu
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
tool=$(absolute "$1")
probe=$(absolute "$2")
sample=$(absolute "$3")
xvfb_screen=$4
geometry=$5
. "$(dirname "$0")/xvfb.sh"

enter_test_folder
cp "$sample" first.png
mkfifo second.png
"$tool" -o out NWSE 32x32 first.png second.png >out.txt 2>err &
pid=$!
"$probe" wait-open Example >/dev/null || { echo "FAIL: no window titled Example appeared"; exit 1; }
# The first sheet's view: its name and count in the text colour, the bar's outline, and
# the bar half filled.
shown=
for _ in $(seq 1 200); do
  if "$probe" colour Example 5ac86e 2000 >/dev/null && "$probe" colour Example e6e6e6 2000 >/dev/null; then
    shown=yes
    break
  fi
  sleep 0.05
done
seen=$("$probe" geometry Example || true)
cat "$sample" >second.png
status=0
wait "$pid" || status=$?
pid=
[ "$seen" = "$geometry" ] || { echo "FAIL: the window is at '$seen', not '$geometry'"; exit 1; }
[ -n "$shown" ] || { echo "FAIL: the window did not show the name, count and bar"; exit 1; }
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat err; exit 1; }
[ ! -s err ] || { echo "FAIL: standard error was: $(cat err)"; exit 1; }
echo "window at $seen on a $xvfb_screen screen"
