#!/bin/sh
# "cmake --install" puts the binary and the man page under the prefix, and both work there.
#   install_test.sh CMAKE BUILD_DIR BINDIR MANDIR
set -eu
cmake=$1 build=$2 bindir=$3 mandir=$4
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
"$prefix/$bindir/tessarow" --version | grep -q '^tessarow [0-9]' ||
  { echo "FAIL: the installed tessarow does not print its version"; exit 1; }
page="$prefix/$mandir/man1/tessarow.1"
[ -f "$page" ] || { echo "FAIL: no man page at $page"; exit 1; }
if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || { echo "FAIL: the man page does not format cleanly: $warnings"; exit 1; }
fi
echo "installed $(ls "$prefix/$bindir") and man1/tessarow.1"
