#!/bin/sh
# Under a virtual X server, the "Example" window is open while sheets are processed, and
# with --no-window it never opens.
# The sheet is a named pipe that is fed only once the window has been looked for, so the
# run is still going on while it is looked for.
#   window_test.sh TESSAROW SAMPLE.png [--no-window]
set -eu
# Absolute, since the run happens in a folder of its own.
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
sample=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
option=${3:-}
if ! command -v xvfb-run >/dev/null || ! command -v xwininfo >/dev/null; then
  echo "SKIPPED: xvfb-run or xwininfo is not installed (packages xvfb, x11-utils)"
  exit 77
fi
if [ -z "${TESSAROW_UNDER_XVFB:-}" ]; then
  TESSAROW_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
# The pipe is read; the output goes to sheet.png, the name after the backslash.
mkfifo 'pipe\sheet.png'
# shellcheck disable=SC2086 # no option: no argument
"$tool" $option NWSE 32x32 'pipe\sheet.png' >out 2>err &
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
status=0
wait "$pid" || status=$?
if [ -z "$option" ]; then
  [ -n "$seen" ] || { echo "FAIL: no window titled Example appeared"; exit 1; }
  if xwininfo -root -tree | grep -q '"Example"'; then echo "FAIL: the window is still open"; exit 1; fi
else
  [ -z "$seen" ] || { echo "FAIL: a window titled Example appeared with $option"; exit 1; }
fi
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat err; exit 1; }
[ "$(cat out)" = "Done!" ] || { echo "FAIL: standard output was: $(cat out)"; exit 1; }
[ ! -s err ] || { echo "FAIL: standard error was: $(cat err)"; exit 1; }
# The sample's reordered version ships beside it, written by the same encoder.
cmp -s sheet.png "$(dirname "$sample")/walk-nesw.png" || { echo "FAIL: sheet.png is not the reordered sample"; exit 1; }
echo "run succeeded${seen:+, window seen}"
