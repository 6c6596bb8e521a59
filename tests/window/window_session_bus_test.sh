#!/bin/sh
# A run with a window and no session bus starts none: libdbus would otherwise fork and run
# dbus-launch, found here on the PATH, for SDL. Where dbus-launch is installed in libdbus's
# own folder that one runs first, and this test cannot tell.
#   window_session_bus_test.sh TESSAROW X_WINDOW SAMPLE.png REORDERED.png
set -eu
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
tool=$(absolute "$1")
probe=$(absolute "$2")
sample=$(absolute "$3")
expected=$(absolute "$4")
. "$(dirname "$0")/xvfb.sh"

enter_test_folder
mkdir bin
printf '#!/bin/sh\necho "$@" >>"%s/launched"\nexit 1\n' "$dir" >bin/dbus-launch
chmod +x bin/dbus-launch
mkfifo 'pipe\sheet.png'
env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR PATH="$dir/bin:$PATH" \
  "$tool" NWSE 32x32 'pipe\sheet.png' >out 2>err &
pid=$!
"$probe" wait-open Example || { echo "FAIL: no window titled Example appeared"; exit 1; }
cat "$sample" >'pipe\sheet.png'
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat err; exit 1; }
cmp -s sheet.png "$expected" || { echo "FAIL: sheet.png is not the reordered sample"; exit 1; }
[ ! -e launched ] || { echo "FAIL: the run launched a session bus: dbus-launch $(cat launched)"; exit 1; }
echo "the window opened and no session bus was launched"
