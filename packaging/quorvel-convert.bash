# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for quorvel-convert
#
# The options are read from the installed program's own --help, so the completion keeps in
# step with the program. Options taking a FILE complete file names of their kind, SOURCE
# completes C, C++, header and RTF files, --out-dir folders.

_quorvel_convert() {
  local cur prev word toFolder=
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  # With an output folder, --bmp, --png and --tex name no file: what follows them is a SOURCE.
  for word in "${COMP_WORDS[@]}"; do
    [[ $word == --out-dir || $word == --out-dir=* ]] && toFolder=1
  done
  case $prev in
    --bmp) [[ -z $toFolder ]] && { _quorvel_convert_files '*.@(bmp|BMP)'; return; } ;;
    --png) [[ -z $toFolder ]] && { _quorvel_convert_files '*.@(png|PNG)'; return; } ;;
    --tex) [[ -z $toFolder ]] && { _quorvel_convert_files '*.@(tex|TEX)'; return; } ;;
    --out-dir) _quorvel_convert_folders; return ;;
    --width | --height | --jobs) COMPREPLY=(); return ;;
  esac
  if [[ $cur == -* ]]; then
    local options
    options=$("${COMP_WORDS[0]}" --help 2>/dev/null | sed -nE 's/^ +((-[[:alnum:]], )?--?[[:alnum:]][[:alnum:]-]*).*/\1/p' |
      tr ',' '\n' | tr -d ' ')
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  _quorvel_convert_files '*.@(c|C|cc|cpp|CPP|cxx|h|H|hh|hpp|HPP|hxx|rtf|RTF)'
}

# File names matching a pattern, and folders to go on into.
_quorvel_convert_files() {
  local IFS=$'\n' cur=${COMP_WORDS[COMP_CWORD]}
  local -a files
  shopt -s extglob
  files=($(compgen -f -X "!$1" -- "$cur") $(compgen -d -- "$cur"))
  COMPREPLY=("${files[@]}")
  compopt -o filenames 2>/dev/null
}

# Folders only.
_quorvel_convert_folders() {
  local IFS=$'\n' cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=($(compgen -d -- "$cur"))
  compopt -o filenames 2>/dev/null
}

complete -F _quorvel_convert quorvel-convert
