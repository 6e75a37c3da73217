# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for quorvel-convert
#
# The options are read from the installed program's own --help, so the completion keeps in
# step with the program; after --list, --decode or --to-c, that command's own. Options taking a
# FILE complete file names of their kind, SOURCE completes C, C++, header, XBM, XPM and RTF
# files, the picture of --to-c picture files, --format the format names, --out-dir folders.

_quorvel_convert() {
  local cur prev word toFolder= mode=
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  # With an output folder, --bmp, --png and --tex name no file: what follows them is a SOURCE.
  # --list, --decode and --to-c are commands of their own, with options of their own.
  for word in "${COMP_WORDS[@]}"; do
    [[ $word == --out-dir || $word == --out-dir=* ]] && toFolder=1
    [[ $word == --list || $word == --list=* || $word == --decode || $word == --decode=* ]] && mode=--decode
    [[ $word == --to-c || $word == --to-c=* ]] && mode=--to-c
  done
  local sources='*.@(c|C|cc|cpp|CPP|cxx|h|H|hh|hpp|HPP|hxx|ino|xbm|XBM|xpm|XPM|rtf|RTF)'
  case $prev in
    --bmp) [[ -z $toFolder ]] && { _quorvel_convert_files '*.@(bmp|BMP)'; return; } ;;
    --png) [[ -z $toFolder ]] && { _quorvel_convert_files '*.@(png|PNG)'; return; } ;;
    --tex) [[ -z $toFolder ]] && { _quorvel_convert_files '*.@(tex|TEX)'; return; } ;;
    -o) _quorvel_convert_files '*.@(bmp|BMP|png|PNG|tex|TEX)'; return ;;
    --to-c) _quorvel_convert_files '*.@(c|h|hpp|cpp)'; return ;;
    --list | --decode) _quorvel_convert_files "$sources"; return ;;
    --out-dir) _quorvel_convert_folders; return ;;
    --layout) COMPREPLY=($(compgen -W "plain xxd lvgl xbm" -- "$cur")); return ;;
    --hex-case) COMPREPLY=($(compgen -W "lower upper" -- "$cur")); return ;;
    --format)
      local formats
      formats=$("${COMP_WORDS[0]}" --decode --help 2>/dev/null | sed -n '/^Formats:/,$s/^  \([a-z0-9-]*\) .*/\1/p')
      COMPREPLY=($(compgen -W "auto $formats" -- "$cur"))
      return
      ;;
    --width | --height | --jobs | --stride | --array | --name | --element-bits | --stride-align | \
      --values-per-line | --background) COMPREPLY=(); return ;;
  esac
  if [[ $cur == -* ]]; then
    local options
    options=$("${COMP_WORDS[0]}" $mode --help 2>/dev/null | sed -nE 's/^ +((-[[:alnum:]], )?--?[[:alnum:]][[:alnum:]-]*).*/\1/p' |
      tr ',' '\n' | tr -d ' ')
    [[ -z $mode ]] && options+=" --list --decode --to-c"
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  if [[ $mode == --to-c ]]; then
    _quorvel_convert_files '*.@(png|PNG|bmp|BMP|gif|GIF|jpg|JPG|jpeg|JPEG|pnm|ppm|pgm|pbm|pam|tga|TGA)'
  else
    _quorvel_convert_files "$sources"
  fi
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
