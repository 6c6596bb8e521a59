#!/bin/sh
# "cmake --install" puts the binary, the man page and the shell completions under the
# prefix, where man, bash-completion and zsh look for them, and all of them work there.
#   install_test.sh CMAKE BUILD_DIR BINDIR MANDIR DATADIR
set -eu
cmake=$1 build=$2 bindir=$3 mandir=$4 datadir=$5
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
# bash-completion loads a command's completion from the file named after it.
bash_completion="$prefix/$datadir/bash-completion/completions/tessarow"
bash -c '. "$1" && complete -p tessarow' sh "$bash_completion" >/dev/null ||
  { echo "FAIL: $bash_completion does not set up the completion of tessarow"; exit 1; }
zsh_completion="$prefix/$datadir/zsh/site-functions/_tessarow"
[ -f "$zsh_completion" ] || { echo "FAIL: no zsh completion at $zsh_completion"; exit 1; }
if command -v zsh >/dev/null; then
  zsh -n "$zsh_completion" || { echo "FAIL: zsh cannot parse $zsh_completion"; exit 1; }
fi
echo "installed $(ls "$prefix/$bindir"), man1/tessarow.1 and the bash and zsh completions"
