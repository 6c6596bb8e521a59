# bash completion for tessarow: options, their values, the direction string and frame size,
# then image files and folders.

# Every option; tests/completions_test.cpp keeps these two lists equal to the program's.
_tessarow_options="-o --output-dir -r --recursive --exclude --files-from -0 --null -u --update
  --to --columns --only-blocks --frames --mirror
  --stack --split -n --dry-run -j --jobs --copy-alpha --keep-tail --lossless --compact --data --blocks --frame-ms
  --sheet-size --check --memory --no-window --preview -v --verbose -q --quiet -h --help --version"
# Those that take a value.
_tessarow_valued="-o --output-dir --exclude --files-from --to --only-blocks --frames --mirror --stack -j --jobs --blocks
  --frame-ms --sheet-size --memory"

# Whether the option $1 (-o, --to) takes a value.
_tessarow_takes_value() {
  [[ " ${_tessarow_valued//$'\n'/ } " == *" $1 "* ]]
}

# Prints the option of a group of short options ("-nj") that takes the next word as its
# value: its last letter, when no letter before it takes a value ("-jn" is -j with "n").
_tessarow_short_wanting_next() {
  local letters=${1#-}
  while [[ -n $letters ]]; do
    if _tessarow_takes_value "-${letters:0:1}"; then
      [[ ${#letters} -eq 1 ]] && echo "-$letters"
      return
    fi
    letters=${letters:1}
  done
}

# The images a sheet can be read from and the folders, whose names start with $1.
_tessarow_images_and_folders() {
  local name
  while IFS= read -r name; do
    if [[ -d $name ]]; then
      COMPREPLY+=("$name")
    else
      case ${name,,} in
        *.png | *.jpg | *.jpeg | *.bmp | *.tga | *.gif | *.psd | *.pnm | *.ppm | *.pgm | *.hdr | *.pic)
          COMPREPLY+=("$name") ;;
      esac
    fi
  done < <(compgen -f -- "$1")
}

# How many arguments before the word being completed are not options or their values.
_tessarow_count_arguments() {
  local i=1 word count=0
  while ((i < COMP_CWORD)); do
    word=${COMP_WORDS[i]}
    if [[ $word == -- ]]; then
      ((count += COMP_CWORD - i - 1))
      break
    elif [[ $word == --?* ]]; then
      # "--to SWEN" takes the next word; "--to=SWEN" (split into "--to", "=", "SWEN"
      # where "=" breaks words) the next two.
      if [[ ${COMP_WORDS[i + 1]} == = ]]; then
        ((i += 2))
      elif [[ $word != *=* ]] && _tessarow_takes_value "$word"; then
        ((i++))
      fi
    elif [[ $word == -?* ]]; then
      # Short options take a value attached (-j4) or the next word (-nj 4).
      [[ -n $(_tessarow_short_wanting_next "$word") ]] && ((i++))
    else
      ((count++))
    fi
    ((i++))
  done
  echo "$count"
}

# Whether "--" stands before the word being completed, so that nothing after it is an option.
_tessarow_after_double_dash() {
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && return 0
  done
  return 1
}

_tessarow() {
  local cur=${COMP_WORDS[COMP_CWORD]} option= prefix=
  COMPREPLY=()

  # The option whose value is being completed: "-o DIR", "--to=SW" as one word, or as
  # "--to", "=", "SW" where "=" breaks words.
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  if ! _tessarow_after_double_dash; then
    if [[ $cur == = && $prev == --* ]]; then
      option=$prev cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD - 2]} == --* ]]; then
      option=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == --*=* ]]; then
      option=${cur%%=*} prefix=${cur%%=*}= cur=${cur#*=}
    elif [[ $prev == --* ]] && _tessarow_takes_value "$prev"; then
      option=$prev
    elif [[ $prev == -?* ]]; then
      option=$(_tessarow_short_wanting_next "$prev")
    fi
  fi

  case $option in
    -o | --output-dir)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
    --stack)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    --to)
      mapfile -t COMPREPLY < <(compgen -W "NESW NEWS NSEW NSWE NWES NWSE ENSW ENWS ESNW ESWN EWNS EWSN
        SNEW SNWE SENW SEWN SWNE SWEN WNES WNSE WENS WESN WSNE WSEN" -- "$cur") ;;
    -j | --jobs)
      mapfile -t COMPREPLY < <(compgen -W "$(seq 1 "$(getconf _NPROCESSORS_ONLN)")" -- "$cur") ;;
    --memory)
      mapfile -t COMPREPLY < <(compgen -W "256M 512M 1G 2G 4G" -- "$cur") ;;
    --blocks)
      mapfile -t COMPREPLY < <(compgen -W "spellcast,thrust,walk,slash,shoot" -- "$cur") ;;
    --frame-ms)
      mapfile -t COMPREPLY < <(compgen -W "100 80 120 150" -- "$cur") ;;
    --sheet-size)
      mapfile -t COMPREPLY < <(compgen -W "832x1344 832x1408" -- "$cur") ;;
    --mirror)
      mapfile -t COMPREPLY < <(compgen -W "E=W W=E N=S S=N" -- "$cur") ;;
    --exclude | --only-blocks | --frames)
      ;;  # a pattern or list of the user's own
    --files-from)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    *)
      if [[ $cur == -* ]] && ! _tessarow_after_double_dash; then
        mapfile -t COMPREPLY < <(compgen -W "$_tessarow_options" -- "$cur")
        return
      fi
      case $(_tessarow_count_arguments) in
        0) mapfile -t COMPREPLY < <(compgen -W "NESW NWSE SWEN SEWN SWNE" -- "$cur") ;;
        1) mapfile -t COMPREPLY < <(compgen -W "64x64 48x48 32x32" -- "$cur") ;;
        *)
          compopt -o filenames 2>/dev/null
          _tessarow_images_and_folders "$cur" ;;
      esac
      return ;;
  esac
  # "--to=SW" as one word is replaced whole.
  [[ -n $prefix ]] && COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
}

complete -F _tessarow tessarow
