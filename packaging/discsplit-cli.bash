# bash completion for discsplit-cli. Commands and options are read from the program's own help,
# so they follow the program as it grows.
_discsplit_cli() {
  local cur prev words cword
  _init_completion || return
  local command="" i
  for ((i = 1; i < cword; i++)); do
    if [[ ${words[i]} != -* ]]; then command=${words[i]}; break; fi
  done
  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
    else
      local commands
      commands=$(DISCSPLIT_LANG=en "$1" --help 2>/dev/null |
        sed -n 's/^\(usage:\)\{0,1\} *discsplit-cli \([a-z][a-z-]*\) .*/\2/p' | sort -u)
      COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    fi
    return
  fi
  local help
  help=$(DISCSPLIT_LANG=en "$1" "$command" --help 2>/dev/null)
  # An option shown with an argument ("--script FILE") takes the next word: a file name.
  if [[ $prev == --* ]] && grep -qE -- "(^| )$prev [A-Z]" <<<"$help"; then
    _filedir
    return
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)" -- "$cur"))
  else
    _filedir -d
  fi
} &&
  complete -F _discsplit_cli discsplit-cli
