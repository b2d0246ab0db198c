# cmake --install of the windows build gives the layout a Windows host
# project expects (cmake -P):  -DBUILD=<build dir> -DPREFIX=<scratch dir>
#   bin/nfcinit.dll  lib/nfcinit.lib  include/nfcinit.h
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
set(expected
  bin/nfcinit.dll ${BUILD}/src/nfcinit.dll
  lib/nfcinit.lib ${BUILD}/src/nfcinit.lib
  include/nfcinit.h ${CMAKE_CURRENT_LIST_DIR}/../../include/nfcinit.h)
set(missing)
list(LENGTH expected length)
math(EXPR last "${length} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR source_at "${i} + 1")
  list(GET expected ${i} installed)
  list(GET expected ${source_at} source)
  if(NOT EXISTS ${PREFIX}/${installed})
    list(APPEND missing "${installed} is missing")
    continue()
  endif()
  file(SHA256 ${PREFIX}/${installed} installed_hash)
  file(SHA256 ${source} source_hash)
  if(NOT installed_hash STREQUAL source_hash)
    list(APPEND missing "${installed} differs from ${source}")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "install layout under ${PREFIX}:\n  ${text}")
endif()
message("installed bin/nfcinit.dll, lib/nfcinit.lib, include/nfcinit.h")
