# Bash completion for nfcinit and nfcinit.exe: subcommands, options, and
# file names where a file is asked for (run FILE, run --from-trace TRACE,
# --dll PATH).  Installed
# to share/bash-completion/completions; or source it from ~/.bashrc.

_nfcinit() {
  local current=${COMP_WORDS[COMP_CWORD]}
  local previous=${COMP_WORDS[COMP_CWORD - 1]}
  local subcommands="find-target dep dsl wup rls target session run decode check help version"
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
    --handle) return ;;
  esac

  # The subcommand, and how many of its arguments come before this word.
  local subcommand="" position=0 i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --handle | --dll) ((i++)) ;;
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
    mapfile -t COMPREPLY < <(compgen -W "$options $more" -- "$current")
    return
  fi
  case $subcommand in
    "") mapfile -t COMPREPLY < <(compgen -W "$subcommands" -- "$current") ;;
    help)
      ((position == 0)) && mapfile -t COMPREPLY < <(compgen -W "$subcommands $topics" -- "$current")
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
