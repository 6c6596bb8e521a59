#!/bin/sh
# The zsh completion parses, and an interactive zsh with compinit, finding it on its fpath,
# offers what it should on Tab: each case types a command line, presses Tab and collects
# what the completion system adds.
#   zsh_completion_test.sh COMPLETION_FILE
set -u
if ! command -v zsh >/dev/null; then
  echo "SKIPPED: zsh is not installed (package zsh)"
  exit 77
fi
completion=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
zsh -n "$completion" || { echo "FAIL: zsh cannot parse $completion"; exit 1; }
head -n 1 "$completion" | grep -qx '#compdef tessarow' ||
  { echo "FAIL: $completion does not start with '#compdef tessarow'"; exit 1; }

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/functions" "$folder/work" "$folder/work/art" "$folder/work/sub"
cp "$completion" "$folder/functions/_tessarow"
cd "$folder/work"
touch hero.png Walk.PNG old.Jpeg tiles.tga notes.txt sheet.png.bak art/a.jpg

# offered.zsh FUNCTION_FOLDER "COMMAND LINE": what Tab offers there, on one line.
cat >../offered.zsh <<'EOF'
zmodload zsh/zpty
zpty shell zsh -f -i
zpty -w shell "fpath=($1 \$fpath); autoload -U compinit; compinit -u -D"
# Every match the completion system adds is printed after a marker, then added as usual.
zpty -w shell 'compadd() { local -a m; builtin compadd -A m "$@"; print -rl -- "<""m>"${^m}; builtin compadd "$@"; }'
zpty -w shell 'end-case() { print "<""end>"; exit }; zle -N end-case; bindkey "^X" end-case'
zpty -w -n shell "$2"$'\t\C-x'
local -aU matches
while zpty -r shell line; do
  [[ $line == *"<m>"* ]] && matches+=("${${line##*<m>}%%$'\r'*}")
  [[ $line == *"<end>"* ]] && break
done
zpty -d shell
print -r -- $matches
EOF

failures=0
# expect "OFFERED, space-separated" "COMMAND LINE"
expect() {
  want=$(printf '%s\n' $1 | sort | tr '\n' ' ' | sed 's/ $//')
  got=$(printf '%s\n' $(timeout 20 zsh ../offered.zsh "$folder/functions" "$2") | sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$want" ]; then
    echo "FAIL: [$2] offered '$got', expected '$want'"
    failures=$((failures + 1))
  fi
}

expect "--output-dir" "tessarow --ou"
expect "--columns --compact --copy-alpha --check" "tessarow --c"
expect "SWEN SWNE" "tessarow --to SW"
expect "SWEN SWNE" "tessarow --to=SW"
expect "NESW NWSE SWEN SEWN SWNE" "tessarow "
expect "32x32 48x48 64x64" "tessarow -n -j 2 SWEN "
expect "32x32 48x48 64x64" "tessarow -- -n "
expect "Walk.PNG art hero.png old.Jpeg sub tiles.tga" "tessarow -o out NWSE 64x64 "
expect "art sub" "tessarow -o "
expect "1G" "tessarow --memory 1"

[ "$failures" -eq 0 ] || exit 1
echo "zsh completion: all cases offer what they should"
