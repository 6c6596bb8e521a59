#!/bin/sh
# Under a virtual X server, the "Example" window is open while sheets are processed.
# The sheet is a named pipe that is fed only once the window has been seen, so the
# window cannot close before it is looked for.
#   window_test.sh TESSAROW SAMPLE.png
set -eu
tool=$1 sample=$2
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
"$tool" NWSE 32x32 'pipe\sheet.png' >out 2>err &
pid=$!
seen=
for _ in $(seq 1 200); do
  if xwininfo -root -tree | grep -q '"Example"'; then seen=yes; break; fi
  sleep 0.05
done
cat "$sample" >'pipe\sheet.png'
status=0
wait "$pid" || status=$?
[ -n "$seen" ] || { echo "FAIL: no window titled Example appeared"; exit 1; }
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat err; exit 1; }
[ "$(cat out)" = "Done!" ] || { echo "FAIL: standard output was: $(cat out)"; exit 1; }
[ ! -s err ] || { echo "FAIL: standard error was: $(cat err)"; exit 1; }
if xwininfo -root -tree | grep -q '"Example"'; then echo "FAIL: the window is still open"; exit 1; fi
# The sample's reordered version ships beside it, written by the same encoder.
cmp -s sheet.png "$(dirname "$sample")/walk-nesw.png" || { echo "FAIL: sheet.png is not the reordered sample"; exit 1; }
echo "window seen, run succeeded"
