# nfcinit_python_with(<variable> <modules> <doc>)
#   Sets the cache variable <variable>, unless it is set already, to the
#   first python3 that can run "import <modules>": Debian's own first, whose
#   packages scripts/install-deps installs, then the first on PATH (which
#   may be another interpreter without them).  Left empty when none can.
include_guard(GLOBAL)
function(nfcinit_python_with variable modules doc)
  set(${variable} "" CACHE FILEPATH "${doc}")
  if(${variable})
    return()
  endif()
  find_program(NFCINIT_PATH_PYTHON3 python3)
  foreach(candidate /usr/bin/python3 ${NFCINIT_PATH_PYTHON3})
    execute_process(COMMAND ${candidate} -c "import ${modules}"
                    RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
    if(missing EQUAL 0)
      set(${variable} ${candidate} CACHE FILEPATH "${doc}" FORCE)
      return()
    endif()
  endforeach()
endfunction()
