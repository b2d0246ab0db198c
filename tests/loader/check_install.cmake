# cmake --install of the windows build carries the loader header and the
# bindings' sources, and nothing of their build (cmake -P):
#   -DBUILD=<build dir> -DPREFIX=<scratch dir> -DSOURCE=<source dir>
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
set(failures)
foreach(file include/nfcinit_loader.h bindings/python/pyproject.toml
             bindings/python/README.md bindings/python/src/nfcinit/__init__.py
             bindings/python/src/nfcinit/__main__.py bindings/python/src/nfcinit/_native.py
             bindings/python/src/nfcinit/py.typed bindings/dotnet/Nfcinit.csproj
             bindings/dotnet/NativeMethods.cs bindings/dotnet/NfcinitLibrary.cs)
  if(NOT EXISTS ${PREFIX}/${file})
    list(APPEND failures "${file} is missing")
    continue()
  endif()
  file(SHA256 ${PREFIX}/${file} installed_hash)
  file(SHA256 ${SOURCE}/${file} source_hash)
  if(NOT installed_hash STREQUAL source_hash)
    list(APPEND failures "${file} differs from ${SOURCE}/${file}")
  endif()
endforeach()
file(GLOB_RECURSE extra RELATIVE ${PREFIX} ${PREFIX}/bindings/*CMakeLists.txt
     ${PREFIX}/bindings/*.pyc ${PREFIX}/bindings/*.egg-info/*)
if(extra)
  list(APPEND failures "build files installed: ${extra}")
endif()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "install layout under ${PREFIX}:\n  ${text}")
endif()
