# Bash completion for nfcinit and nfcinit.exe: subcommands, options, and
# file names where a file is asked for (run FILE, run --from-trace TRACE,
# --dll PATH, trace's TRACE, JSON and OUT).  Installed
# to share/bash-completion/completions; or source it from ~/.bashrc.

_nfcinit() {
  local current=${COMP_WORDS[COMP_CWORD]}
  local previous=${COMP_WORDS[COMP_CWORD - 1]}
  local subcommands="find-target dep dsl wup rls target session run decode check trace help version"
  local trace_subcommands="pcapng stats redact json from-json follow"
  local topics="settings status"
  local options="--trace --json --handle --keep-going -k --help -h --version"
  # Only nfcinit.exe loads nfcinit.dll.
  [[ ${COMP_WORDS[0]} == *.exe ]] && options+=" --dll"
  COMPREPLY=()

  case $previous in
    --dll)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$current")
      return
      ;;
    --handle | --gap) return ;;
  esac

  # The subcommand, and how many of its arguments come before this word.
  local subcommand="" position=0 i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --handle | --dll | --gap) ((i++)) ;;
      -*) ;;
      *)
        if [[ -z $subcommand ]]; then
          subcommand=${COMP_WORDS[i]}
        else
          ((position++))
        fi
        ;;
    esac
  done

  if [[ $current == -* ]]; then
    local more=""
    [[ $subcommand == decode ]] && more="--command --reply"
    [[ $subcommand == run ]] && ((position == 0)) && more="--from-trace"
    [[ $subcommand == run && ${COMP_WORDS[*]} == *" --from-trace "* ]] && ((position == 1)) &&
      more="--timing --timing="
    [[ $subcommand == trace && ${COMP_WORDS[*]} == *" stats "* ]] && more="--gap"
    [[ $subcommand == trace && ${COMP_WORDS[*]} == *" follow "* ]] && more="--new"
    [[ $subcommand == check && ${COMP_WORDS[0]} == *.exe ]] && more="--32-bit --64-bit"
    mapfile -t COMPREPLY < <(compgen -W "$options $more" -- "$current")
    return
  fi
  case $subcommand in
    "") mapfile -t COMPREPLY < <(compgen -W "$subcommands" -- "$current") ;;
    help)
      ((position == 0)) && mapfile -t COMPREPLY < <(compgen -W "$subcommands $topics" -- "$current")
      ;;
    trace)
      # trace NAME TRACE [OUT]: stats and follow read one file, the others
      # write a second; follow reads no standard input.
      local one_file=false
      [[ ${COMP_WORDS[*]} == *" stats "* || ${COMP_WORDS[*]} == *" follow "* ]] && one_file=true
      if ((position == 0)); then
        mapfile -t COMPREPLY < <(compgen -W "$trace_subcommands" -- "$current")
      elif ((position == 1)) || { ((position == 2)) && ! $one_file; }; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$current")
        [[ ( -z $current || $current == - ) && ${COMP_WORDS[*]} != *" follow "* ]] &&
          COMPREPLY+=(-)
      fi
      ;;
    run)
      if ((position == 0)); then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$current")
        # A trace is a file; a script may also come from standard input.
        [[ $previous != --from-trace && ( -z $current || $current == - ) ]] && COMPREPLY+=(-)
      fi
      ;;
  esac
}

complete -F _nfcinit nfcinit nfcinit.exe
