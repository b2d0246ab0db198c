#!/usr/bin/env bash
# The bash completion of nfcinit, sourced as bash sources it: what it offers
# after each line below, and that it lists every subcommand and help topic
# that help lists.
#   completion_test.sh COMPLETION_FILE BUILD_DIR|- NFCINIT...
# NFCINIT is the command that runs nfcinit (e.g. wine nfcinit.exe); with a
# BUILD_DIR, also checks that cmake --install puts the file in place.
set -uo pipefail
completion=$(realpath "$1")
build=$2
shift 2
nfcinit=("$@")
failures=0
# shellcheck source=/dev/null
source "$completion"

# What the completion offers after line (the cursor at its end), sorted,
# one line.
offered() {
  local line=$1
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  _nfcinit
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {
  local line=$1 expected=$2 actual
  actual=$(offered "$line")
  if [[ $actual != "$expected" ]]; then
    echo "after '$line': offered '$actual', expected '$expected'" >&2
    failures=$((failures + 1))
  fi
}

listed=$("${nfcinit[@]}" help | tr -d '\r' | sed -n '/^subcommands:$/,/^$/p' | sed -n 's/^  \([a-z-]*\).*/\1/p' |
  sort | tr '\n' ' ' | sed 's/ $//')
[[ -n $listed ]] || { echo "nfcinit help lists no subcommands" >&2; exit 1; }
topics=$("${nfcinit[@]}" help | tr -d '\r' | sed -n '/^help topics/,/^$/p' | sed -n 's/^  \([a-z-]*\).*/\1/p')
[[ -n $topics ]] || { echo "nfcinit help lists no help topics" >&2; exit 1; }

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" && touch script.txt session.log

expect "nfcinit " "$listed"
expect "nfcinit d" "decode dep dsl"
expect "nfcinit --trace r" "rls run"
expect "nfcinit --handle 7 w" "wup"
expect "nfcinit --handle " ""
expect "nfcinit --tr" "--trace"
expect "nfcinit --j" "--json"
expect "nfcinit --d" ""
expect "nfcinit.exe --d" "--dll"
expect "nfcinit.exe --dll s" "script.txt session.log"
expect "nfcinit.exe --dll nfcinit.dll ses" "session"
expect "nfcinit decode --c" "--command"
expect "nfcinit dsl --c" ""
expect "nfcinit help r" "rls run"
expect "nfcinit help " "$(printf '%s\n' $listed $topics | sort | tr '\n' ' ' | sed 's/ $//')"
expect "nfcinit help rls " ""
expect "nfcinit run " "- script.txt session.log"
expect "nfcinit -k run sc" "script.txt"
expect "nfcinit run script.txt " ""
expect "nfcinit run --f" "--from-trace"
expect "nfcinit run --from-trace " "script.txt session.log"
expect "nfcinit run --from-trace s" "script.txt session.log"
expect "nfcinit run script.txt --f" ""
expect "nfcinit dsl --f" ""
expect "nfcinit ch" "check"
expect "nfcinit.exe check --6" "--64-bit"
expect "nfcinit check --6" ""
expect "nfcinit.exe dsl --6" ""
expect "nfcinit dep 0 " ""
expect "nfcinit trace " "follow from-json json pcapng redact stats"
expect "nfcinit trace s" "stats"
expect "nfcinit trace pcapng " "- script.txt session.log"
expect "nfcinit trace pcapng session.log s" "script.txt session.log"
expect "nfcinit trace pcapng session.log out.pcapng " ""
expect "nfcinit trace stats session.log " ""
expect "nfcinit trace stats session.log --g" "--gap"
expect "nfcinit trace stats --gap 1s s" "script.txt session.log"
expect "nfcinit trace redact --g" ""
expect "nfcinit help trace " ""
expect "nfcinit trace json session.log " "- script.txt session.log"
expect "nfcinit trace follow " "script.txt session.log"
expect "nfcinit trace follow session.log " ""
expect "nfcinit trace follow --n" "--new"
expect "nfcinit trace json --n" ""
expect "nfcinit run --from-trace session.log --t" "--timing --timing= --trace"
expect "nfcinit run script.txt --t" "--trace"

if [[ $build != - ]]; then
  cmake --install "$build" --prefix "$folder/installed" >/dev/null || failures=$((failures + 1))
  installed="$folder/installed/share/bash-completion/completions/nfcinit"
  if ! cmp -s "$completion" "$installed"; then
    echo "cmake --install did not put the completion at share/bash-completion/completions/nfcinit" >&2
    failures=$((failures + 1))
  fi
fi
exit $((failures > 0))
