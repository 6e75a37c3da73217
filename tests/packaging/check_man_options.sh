#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A program's man page, made from its --help at build time, lists the options --help lists, and
# the program accepts every one of them. With a completion file, the completion offers them all.
# Options are read from both texts, never from a list kept here, so new options need no edit.
# Usage: check_man_options.sh PROGRAM MANPAGE.1 [COMPLETION-FILE]
set -u
program=$1 page=$2 completion=${3:-}
name=$(basename "$program")
failed=0
fail() { echo "FAIL ($name): $*"; failed=1; }

# Option lines of --help: indented, starting with a dash; the terms end at two blanks.
help_terms=$("$program" --help | sed -nE 's/^ +(-.*)$/\1/p' | sed -E 's/ {2,}.*//')
help_options=$(grep -oE -- '(^|[ ,])--?[[:alnum:]][[:alnum:]-]*' <<<"$help_terms" | tr -d ' ,' | sort -u)
[ -n "$help_options" ] || fail "--help lists no options"

# The man page's option terms: the line after each .TP in the OPTIONS section, unescaped.
man_terms=$(awk '/^\.SH /{ section = $0 } section ~ /OPTIONS/ && term { print; term = 0 } /^\.TP/{ term = 1 }' "$page" |
  sed -E 's/\\f[BIRP]//g; s/\\-/-/g')
man_options=$(grep -oE -- '(^|[ ,])--?[[:alnum:]][[:alnum:]-]*' <<<"$man_terms" | tr -d ' ,' | sort -u)

missing=$(comm -23 <(echo "$help_options") <(echo "$man_options"))
extra=$(comm -13 <(echo "$help_options") <(echo "$man_options"))
[ -z "$missing" ] || fail "options in --help but not in $(basename "$page"): $(echo $missing)"
[ -z "$extra" ] || fail "options in $(basename "$page") but not in --help: $(echo $extra)"

# Every listed option is one the program takes: "OPTION [VALUE] --help" ends with status 0, or
# at least without calling the option unknown (a value the option refuses may end it first).
while IFS= read -r term; do
  value=$(grep -oE -- '--?[[:alnum:]][[:alnum:]-]*[ =][A-Z][A-Z_]*' <<<"$term" | head -n 1 | sed -E 's/.*[ =]//')
  for option in $(grep -oE -- '(^|[ ,])--?[[:alnum:]][[:alnum:]-]*' <<<"$term" | tr -d ' ,'); do
    args=("$option")
    [ -n "$value" ] && args+=(x)
    if ! err=$("$program" "${args[@]}" --help 2>&1 >/dev/null </dev/null); then
      grep -qiE "unknown option|unrecognized option|invalid option" <<<"$err" &&
        fail "'$name ${args[*]} --help' does not take $option: $err"
    fi
  done
done <<<"$help_terms"

if [ -n "$completion" ]; then
  offered=$(bash -c '
    source "$1"
    COMP_WORDS=("$2" -)
    COMP_CWORD=1
    _quorvel_convert
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$program" | sort -u)
  missing=$(comm -23 <(echo "$help_options") <(echo "$offered"))
  [ -z "$missing" ] || fail "the completion does not offer: $(echo $missing)"
fi

[ $failed = 0 ] && echo "PASS ($name): $(echo $help_options)"
exit $failed
