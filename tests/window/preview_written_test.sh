#!/bin/sh
# --preview plays the files the pass wrote, wherever -r and -o put them, and only while each
# is still the file written: a pipe or another image put in its place is not read, and
# Escape still ends the run.
#   preview_written_test.sh TESSAROW X_WINDOW SAMPLE.png REORDERED.png CASE
# CASE: absolute (-r on an absolute folder, -o fixed), dotdot (-r ../pack -o ../fixed), backslash
# (-r on a folder whose name holds one), fifo or swapped (the second output replaced by a
# named pipe, or by a copy of the first sheet, once the pass is done), split (--split: its
# strips shown together, as the sheet they were cut from).
set -eu
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
tool=$(absolute "$1")
probe=$(absolute "$2")
sample=$(absolute "$3")
expected=$(absolute "$4")
case=$5
. "$(dirname "$0")/xvfb.sh"

enter_test_folder
mkdir -p pack/sub run 'a\b'
cp "$sample" pack/sub/walk.png
cp "$sample" 'a\b/walk.png'
# The tool runs here, or in run/ so that ../pack leads out of its folder.
where=.
case $case in
  absolute) written=fixed/pack/sub/walk.png; mkdir fixed; set -- -r -o fixed "$dir/pack" ;;
  dotdot) written=fixed/pack/sub/walk.png; mkdir fixed; where=run; set -- -r -o ../fixed ../pack ;;
  backslash) written='a\b/walk.png'; set -- -r 'a\b' ;;
  split) written=pack/sub/walk_block1_north.png; set -- --split pack/sub/walk.png ;;
  fifo | swapped) written=pack/sub/walk.png; cp "$sample" pack/second.png
                  set -- pack/sub/walk.png pack/second.png ;;
esac
(cd "$where" && exec "$tool" --preview NWSE 32x32 "$@") >out 2>err &
pid=$!
"$probe" wait-open Example || { echo "FAIL: no window titled Example appeared"; exit 1; }
for _ in $(seq 1 400); do [ -s out ] && break; sleep 0.05; done
[ "$(cat out)" = "Done!" ] || { echo "FAIL: standard output was: $(cat out)"; cat err; exit 1; }
if [ "$case" = split ]; then
  [ -s "$written" ] || { printf 'FAIL: %s was not written\n' "$written"; exit 1; }
else
  cmp -s "$written" "$expected" || { printf 'FAIL: %s is not the reordered sample\n' "$written"; exit 1; }
fi
# until CONDITION...: whether it comes true within ten seconds.
until_true() {
  for _ in $(seq 1 200); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
shows() { "$probe" shows Example "$1" "$2" >/dev/null; }
hides() { ! shows "$1" 1000; }
until_true shows "$expected" 10000 || { printf 'FAIL: the preview does not show %s\n' "$written"; cat err; exit 1; }
case $case in
  fifo | swapped)
    rm pack/second.png
    if [ "$case" = fifo ]; then mkfifo pack/second.png; else cp "$expected" pack/second.png; fi
    "$probe" key Example Right
    until_true hides "$expected" || { echo "FAIL: the preview shows what was put at pack/second.png"; exit 1; }
    ;;
esac
"$probe" key Example Escape
status=0
# A window held up by what it reads would never end the run.
until_true eval '! kill -0 "$pid" 2>/dev/null' || { echo "FAIL: Escape did not end the run"; exit 1; }
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat err; exit 1; }
[ ! -s err ] || { echo "FAIL: standard error was: $(cat err)"; exit 1; }
echo "preview of the written sheets: $case"
