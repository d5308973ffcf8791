#!/usr/bin/zsh -f
# What zsh's completion offers for a command line: an interactive zsh in a pseudo-terminal
# completes it once, with compadd wrapped so that every match is printed between two NUL lines.
# $1: the folder with _pellixctl; $2: the command line, the word being completed last.
zmodload zsh/zpty || exit 2
zpty z zsh -f -i
zpty -w z "fpath=(${(q)1} \$fpath); autoload -U compinit; compinit -u -D -d /dev/null"
zpty -w z 'compadd () {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return $?; fi
  typeset -a __hits; builtin compadd -A __hits "$@"; builtin compadd "$@"; local ret=$?
  (( $#__hits )) && print -rl -- "${__hits[@]}" >&2
  return ret
}'
zpty -w z "zstyle ':completion:*' insert-tab false; zstyle ':completion:*' list-grouped false"
zpty -w z "null-line () { print -r - \$'\\0' >&2 }; compprefuncs=( null-line ); comppostfuncs=( null-line exit )"
zpty -w z "exec 2>\$TTY"
# The line is typed only once the shell has taken every line before it: typed ahead, the TAB
# could reach the line editor while it is still busy with those.
zpty -w z 'print R""EADY'
zpty -r z ready '*READY*' || exit 3
zpty -w -n z "$2"$'\t'
# Everything up to the second NUL line, then the lines between the two. Read without blocking:
# a TAB can still be lost to a busy line editor, and is typed again while nothing comes.
out=
integer waited=0
while [[ $out != *$'\0'*$'\0'* ]]; do
    if zpty -r -t z chunk; then
        out+=$chunk
        continue
    fi
    (( ++waited % 40 == 0 )) && zpty -w -n z $'\t'
    (( waited > 400 )) && exit 4
    sleep 0.05
done
zpty -d z
body=${out#*$'\0'}
body=${body%%$'\0'*}
print -rl -- ${(f)body} | tr -d '\r' | grep -v '^$'
exit 0
