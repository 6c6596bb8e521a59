#!/bin/sh
# Under a virtual X server, --no-window keeps the "Example" window closed for the whole run.
# The sheet is a named pipe that is fed only after the window has been looked for, so the
# run is still going on while it is looked for.
#   no_window_test.sh TESSAROW SAMPLE.png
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
"$tool" --no-window NWSE 32x32 'pipe\sheet.png' >out 2>err &
pid=$!
seen=
# The window, when there is one, shows within a few hundredths of a second.
for _ in $(seq 1 20); do
  if xwininfo -root -tree | grep -q '"Example"'; then seen=yes; break; fi
  sleep 0.05
done
cat "$sample" >'pipe\sheet.png'
status=0
wait "$pid" || status=$?
[ -z "$seen" ] || { echo "FAIL: a window titled Example appeared"; exit 1; }
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat err; exit 1; }
[ "$(cat out)" = "Done!" ] || { echo "FAIL: standard output was: $(cat out)"; exit 1; }
[ ! -s err ] || { echo "FAIL: standard error was: $(cat err)"; exit 1; }
echo "no window, run succeeded"
