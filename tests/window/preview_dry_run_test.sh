#!/bin/sh
# --preview -n under a virtual X server: the window plays the input reordered as the pass
# would, from memory, and nothing is written. The sheet has two blocks of four rows, each
# row one colour of its own; with NNNN every row of a block lands in its north row, the
# last on top, so only each block's last colour can show. Down and Up choose the block.
#   preview_dry_run_test.sh TESSAROW X_WINDOW TWO-BLOCKS.png
set -eu
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
tool=$(absolute "$1")
probe=$(absolute "$2")
sheet=$(absolute "$3")
. "$(dirname "$0")/xvfb.sh"

enter_test_folder
mkdir art
cp "$sheet" art/two.png
"$tool" --preview -n -o fixed NNNN 32x32 art/two.png >out 2>err &
pid=$!
"$probe" wait-open Example || { echo "FAIL: no window titled Example appeared"; exit 1; }
# colour RRGGBB: whether the window comes to show thousands of pixels of that colour.
colour() {
  for _ in $(seq 1 200); do
    "$probe" colour Example "$1" 4000 >/dev/null && return 0
    sleep 0.05
  done
  return 1
}
absent() { ! "$probe" colour Example "$1" 1 >/dev/null; }
block1_last=c8c828 block1_first=c82828 block2_last=fa0078
colour $block1_last || { echo "FAIL: the first block's north row is not shown reordered"; exit 1; }
absent $block1_first || { echo "FAIL: a row that the reorder covers is shown"; exit 1; }
absent $block2_last || { echo "FAIL: the second block shows before Down"; exit 1; }
"$probe" key Example Down
colour $block2_last || { echo "FAIL: Down does not show the second block"; exit 1; }
absent $block1_last || { echo "FAIL: the first block is still shown after Down"; exit 1; }
"$probe" key Example Up
colour $block1_last || { echo "FAIL: Up does not go back to the first block"; exit 1; }
"$probe" key Example Escape
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat err; exit 1; }
[ "$(cat out)" = "Done!" ] || { echo "FAIL: standard output was: $(cat out)"; exit 1; }
grep -q "art/two.png" err || { echo "FAIL: no dry-run line: $(cat err)"; exit 1; }
[ ! -e fixed ] || { echo "FAIL: the dry run made the output folder"; exit 1; }
cmp -s art/two.png "$sheet" || { echo "FAIL: the input was changed"; exit 1; }
[ "$(ls -A art)" = "two.png" ] || { echo "FAIL: files were left: $(ls -A art)"; exit 1; }
echo "dry-run preview shown, blocks chosen with Down and Up, nothing written"
