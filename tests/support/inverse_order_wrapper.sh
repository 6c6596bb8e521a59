#!/bin/sh
# Runs the tool given as $1 with the rest of the arguments, its direction string replaced by
# the inverse permutation (WNES by ESWN, SWEN by WSNE). Used as TESSAROW_TEST_WRAPPER to show
# which tests would still pass with the rows sent the wrong way: orders that are their own
# inverse (SWNE, NWSE) and strings that are no permutation are left as they are.
set -eu
tool=$1
shift
inverse() {
  out=""
  for letter in N E S W; do
    # The output slot of `letter` is taken by the letter of the input slot it comes from.
    case $1 in
      "$letter"???) from=N ;;
      ?"$letter"??) from=E ;;
      ??"$letter"?) from=S ;;
      ???"$letter") from=W ;;
      *) return 1 ;;
    esac
    out=$out$from
  done
  printf '%s' "$out"
}
done=false
skip=false
count=$#
i=0
while [ "$i" -lt "$count" ]; do
  arg=$1
  shift
  i=$((i + 1))
  if [ "$skip" = true ]; then
    skip=false
  elif [ "$done" = false ]; then
    case $arg in
      --output-dir | --exclude | --to | --jobs | --blocks | --memory | -*[oj]) skip=true ;;
      -*) ;;
      [NESW][NESW][NESW][NESW])
        done=true
        if turned=$(inverse "$arg"); then
          arg=$turned
        fi
        ;;
      *) done=true ;;
    esac
  fi
  set -- "$@" "$arg"
done
exec "$tool" "$@"
