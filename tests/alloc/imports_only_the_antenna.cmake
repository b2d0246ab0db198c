# Fails unless every symbol LIBRARY needs from outside itself is Ant_Send,
# Ant_Recv or one of the byte-copy helpers a compiler may emit for a loop.
cmake_minimum_required(VERSION 3.25)
function(nm_symbols option result)
  execute_process(COMMAND ${NM} ${option} --format=just-symbols ${LIBRARY}
    OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
  endif()
  string(REGEX REPLACE "[^\n]*:\n" "" text "${text}")  # member names
  string(REPLACE "\n" ";" text "${text}")
  list(REMOVE_ITEM text "")
  list(REMOVE_DUPLICATES text)
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

nm_symbols(--undefined-only needed)
nm_symbols(--defined-only defined)
list(REMOVE_ITEM needed ${defined})

set(allowed "^(_Z8Ant_SendijPhi|_Z8Ant_RecvijPhi|memcpy|memmove|memset|__stack_chk_fail)$")
foreach(symbol IN LISTS needed)
  if(NOT symbol MATCHES "${allowed}")
    message(FATAL_ERROR "the library needs ${symbol} from outside")
  endif()
endforeach()
if(NOT "_Z8Ant_SendijPhi" IN_LIST needed)
  message(FATAL_ERROR "Ant_Send is not among the imports: is ${LIBRARY} the library?")
endif()
message(STATUS "imports: ${needed}")
