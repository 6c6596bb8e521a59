#!/bin/bash
# The bash completion, sourced and called as bash calls it on Tab, in a folder holding
# images, other files and folders: each case's last word is the one being completed.
#   bash_completion_test.sh COMPLETION_FILE
set -u
completion=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
mkdir art sub
touch hero.png Walk.PNG old.Jpeg tiles.tga notes.txt sheet.png.bak art/a.jpg art/readme.md
# shellcheck source=/dev/null
. "$completion"

orders=
for a in N E S W; do for b in N E S W; do for c in N E S W; do for d in N E S W; do
  [ "$(printf '%s\n' $a $b $c $d | sort -u | wc -l)" -eq 4 ] && orders="$orders $a$b$c$d"
done; done; done; done
images_and_folders="Walk.PNG art hero.png old.Jpeg sub tiles.tga"
sizes="32x32 48x48 64x64"

failures=0
# expect "OFFERED, space-separated" WORD...
expect() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _tessarow
  local got want
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  want=$(printf '%s\n' $expected | sort | tr '\n' ' ')
  if [ "$got" != "$want" ]; then
    echo "FAIL: [$*] offered '$got', expected '$want'"
    failures=$((failures + 1))
  fi
}

expect "--output-dir" tessarow --ou
expect "--columns --copy-alpha --compact --check" tessarow --c
expect "--help" tessarow NWSE 64x64 a.png --he  # options stand anywhere
expect "$orders" tessarow --to ""
expect "SWEN SWNE" tessarow --to SW
expect "SWEN SWNE" tessarow NWSE --to = SW    # "--to=SW" where "=" breaks words
expect "--to=SWEN --to=SWNE" tessarow --to=SW # and where it does not
expect "NESW NWSE SWEN SEWN SWNE" tessarow ""
expect "SWEN SWNE" tessarow -n -o out SW
expect "$sizes" tessarow NWSE ""
expect "$sizes" tessarow -nj 2 SWEN ""          # -j's value is the next word
expect "$sizes" tessarow -j4 -jn SWEN ""        # attached values, even a letter
expect "$sizes" tessarow --jobs = 4 SWEN ""
expect "$sizes" tessarow --exclude '*.psd' SWEN ""
expect "$sizes" tessarow -- -n ""               # after "--", -n is the direction string
expect "$images_and_folders" tessarow NWSE 64x64 ""
expect "$images_and_folders" tessarow -o out --to SWEN NWSE 32x32 hero.png ""
expect "art/a.jpg" tessarow NWSE 64x64 art/
expect "old.Jpeg" tessarow NWSE 64x64 o
expect "" tessarow NWSE 64x64 notes
expect "" tessarow -- NWSE 64x64 -              # no option after "--"
expect "art sub" tessarow -o ""
expect "art sub" tessarow -qo ""
expect "art sub" tessarow --output-dir = ""
expect "1G" tessarow --memory 1
expect "spellcast,thrust,walk,slash,shoot" tessarow --blocks ""
expect "" tessarow --exclude ""                  # a pattern: nothing to offer
expect "$(seq 1 "$(getconf _NPROCESSORS_ONLN)")" tessarow --jobs ""

complete -p tessarow | grep -q -- '-F _tessarow tessarow$' ||
  { echo "FAIL: the file does not register _tessarow for tessarow"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || exit 1
echo "bash completion: all cases offer what they should"
