# Fails unless the native shared library LIBRARY exports, as defined
# dynamic symbols, exactly the operations that DEF (src/nfcinit.def) names,
# each once, and nothing else: no frame area, no helper (cmake -P).
#   -DNM=nm -DLIBRARY=libnfcinit.so -DDEF=src/nfcinit.def
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ExportsDef.cmake)

nfcinit_read_exports_def(${DEF} decorated ordinals)
set(operations)
foreach(name IN LISTS decorated)
  if(NOT name MATCHES "^\\?([A-Za-z_][A-Za-z0-9_]*)@@")
    message(FATAL_ERROR "${DEF}: ${name} is not a decorated C++ function name")
  endif()
  list(APPEND operations ${CMAKE_MATCH_1})
endforeach()

execute_process(COMMAND ${NM} -D --defined-only --format=just-symbols ${LIBRARY}
                OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -D failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" exported "${text}")

# An Itanium-mangled C++ function: _Z <length of the name> <name> <arguments>.
set(errors)
set(found)
foreach(symbol IN LISTS exported)
  set(operation "")
  if(symbol MATCHES "^_Z([0-9]+)([A-Za-z_][A-Za-z0-9_]*)$")
    string(SUBSTRING "${CMAKE_MATCH_2}" 0 ${CMAKE_MATCH_1} operation)
  endif()
  if(operation STREQUAL "" OR NOT operation IN_LIST operations)
    list(APPEND errors "exports ${symbol}, which is none of the operations of ${DEF}")
  elseif(operation IN_LIST found)
    list(APPEND errors "exports ${operation} twice")
  else()
    list(APPEND found ${operation})
  endif()
endforeach()
foreach(operation IN LISTS operations)
  if(NOT operation IN_LIST found)
    list(APPEND errors "does not export ${operation}")
  endif()
endforeach()

if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "${LIBRARY}:\n  ${text}")
endif()
message(STATUS "${LIBRARY} exports: ${exported}")
