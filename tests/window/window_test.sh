#!/bin/sh
# Under a virtual X server, the "Example" window is open while sheets are processed and
# shows the sheet being written, and with --no-window it never opens.
# The sheet is a named pipe that is fed only once the window has been looked for, so the
# run is still going on while it is looked for. Standard output is a pipe kept full until
# the window has been looked at, so that the run, which prints "Done!" as its last act
# before the window closes, holds there with the last sheet on show.
#   window_test.sh TESSAROW X_WINDOW SAMPLE.png [--no-window]
set -eu
# Absolute, since the run happens in a folder of its own.
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
tool=$(absolute "$1")
probe=$(absolute "$2")
sample=$(absolute "$3")
option=${4:-}
if ! command -v xwininfo >/dev/null; then
  echo "SKIPPED: xwininfo is not installed (package x11-utils)"
  exit 77
fi
. "$(dirname "$0")/xvfb.sh"

enter_test_folder
# The pipe is read; the output goes to sheet.png, the name after the backslash.
mkfifo 'pipe\sheet.png'
# Held open for reading and writing here, and filled to the brim (64 KiB on Linux).
mkfifo held
exec 3<>held
dd if=/dev/zero of=held bs=65536 count=1 oflag=nonblock 2>/dev/null || true
# shellcheck disable=SC2086 # no option: no argument
"$tool" $option NWSE 32x32 'pipe\sheet.png' >held 2>err 3<&- &
pid=$!
seen=
# The window, when there is one, shows within a few hundredths of a second; waiting for it
# to show may take longer, waiting for it not to show need not.
tries=200
[ -z "$option" ] || tries=20
for _ in $(seq 1 "$tries"); do
  if xwininfo -root -tree | grep -q '"Example"'; then seen=yes; break; fi
  sleep 0.05
done
cat "$sample" >'pipe\sheet.png'
if [ -z "$option" ]; then
  # The colours of the reordered sheet, on thousands of the window's pixels: the sheet is
  # shown, scaled up by the window's 4 x 4 pixels.
  shown=
  for _ in $(seq 1 200); do
    if "$probe" shows Example "$(dirname "$sample")/walk-nesw.png" 10000 >/dev/null; then shown=yes; break; fi
    sleep 0.05
  done
fi
# Let the run print "Done!" and end: a reader of its own keeps the pipe open for it.
exec 4<held 3<&-
cat <&4 >out &
drain=$!
exec 4<&-
status=0
wait "$pid" || status=$?
pid=
wait "$drain"
if [ -z "$option" ]; then
  [ -n "$seen" ] || { echo "FAIL: no window titled Example appeared"; exit 1; }
  [ -n "$shown" ] || { echo "FAIL: the window did not show the sheet"; exit 1; }
  if xwininfo -root -tree | grep -q '"Example"'; then echo "FAIL: the window is still open"; exit 1; fi
else
  [ -z "$seen" ] || { echo "FAIL: a window titled Example appeared with $option"; exit 1; }
fi
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat err; exit 1; }
[ "$(tail -c 6 out)" = "Done!" ] || { echo "FAIL: standard output ended with: $(tail -c 20 out)"; exit 1; }
[ ! -s err ] || { echo "FAIL: standard error was: $(cat err)"; exit 1; }
# The sample's reordered version ships beside it, written by the same encoder.
cmp -s sheet.png "$(dirname "$sample")/walk-nesw.png" || { echo "FAIL: sheet.png is not the reordered sample"; exit 1; }
echo "run succeeded${seen:+, window seen}${shown:+, sheet shown}"
