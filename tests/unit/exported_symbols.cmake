# Fails unless the native shared library LIBRARY exports, as defined
# dynamic symbols, exactly the operations that DEF (src/nfcinit.def) names,
# each once, and nothing else: no frame area, no helper (cmake -P).
#   -DNM=nm -DLIBRARY=libnfcinit.so -DDEF=src/nfcinit.def
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ExportsDef.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptChecks.cmake)

nfcinit_read_exports_def(${DEF} decorated ordinals)
nfcinit_export_operations(${DEF} "${decorated}" operations)

execute_process(COMMAND ${NM} -D --defined-only --format=just-symbols ${LIBRARY}
                OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -D failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" exported "${text}")

# An Itanium-mangled C++ function: _Z <length of the name> <name> <arguments>.
set(found)
foreach(symbol IN LISTS exported)
  set(operation "")
  if(symbol MATCHES "^_Z([0-9]+)([A-Za-z_][A-Za-z0-9_]*)$")
    string(SUBSTRING "${CMAKE_MATCH_2}" 0 ${CMAKE_MATCH_1} operation)
  endif()
  if(operation STREQUAL "" OR NOT operation IN_LIST operations)
    nfcinit_fail("exports ${symbol}, which is none of the operations of ${DEF}")
  elseif(operation IN_LIST found)
    nfcinit_fail("exports ${operation} twice")
  else()
    list(APPEND found ${operation})
  endif()
endforeach()
foreach(operation IN LISTS operations)
  nfcinit_expect("does not export ${operation}" operation IN_LIST found)
endforeach()

nfcinit_report(${LIBRARY} "${LIBRARY} exports: ${exported}")
