# Every file each install component holds, relative to the install prefix
# (and to the root of the archives).  ${CONFIG} is the build type in lower
# case.  Add a line here for each file a component gains.
set(layout_Runtime
  bin/nfcinit-bridge32.exe
  bin/nfcinit.dll
  bin/nfcinit64.dll)
set(layout_Development
  bindings/dotnet/AntennaFile.cs
  bindings/dotnet/NativeMethods.cs
  bindings/dotnet/Nfcinit.csproj
  bindings/dotnet/Nfcinit.targets
  bindings/dotnet/NfcinitLibrary.cs
  bindings/dotnet/README.md
  bindings/pascal/Nfcinit.pas
  bindings/python/README.md
  bindings/python/pyproject.toml
  bindings/python/src/nfcinit/__init__.py
  bindings/python/src/nfcinit/__main__.py
  bindings/python/src/nfcinit/_native.py
  bindings/python/src/nfcinit/py.typed
  bindings/python/src/nfcinit/trace.py
  include/antinterface.h
  include/nfcinit.h
  include/nfcinit_loader.h
  lib/nfcinit.lib
  lib/nfcinit64.lib
  lib/cmake/nfcinit/nfcinitConfig.cmake
  lib/cmake/nfcinit/nfcinitConfigVersion.cmake
  lib/cmake/nfcinit/nfcinitTargets.cmake
  lib/cmake/nfcinit/nfcinitTargets-${CONFIG}.cmake
  lib/cmake/nfcinit/nfcinitTargets64.cmake
  lib/cmake/nfcinit/nfcinitTargets64-${CONFIG}.cmake
  toolchains/clang-cl-i686.cmake
  toolchains/clang-cl-x86_64.cmake
  toolchains/mingw-i686.cmake
  toolchains/mingw-x86_64.cmake)
set(layout_Symbols
  bin/nfcinit-bridge32.pdb
  bin/nfcinit.pdb
  bin/nfcinit64.pdb)
set(layout_Documentation
  CHANGELOG.md
  LICENSE
  README.md
  docs/binding.md
  docs/bridge.md
  docs/cli.md
  docs/operations.md
  docs/simulated-module.md
  docs/trace-format.md
  docs/tracer.md
  examples/README.md
  examples/cmake-host/CMakeLists.txt
  examples/cmake-host/host.cpp
  examples/cmake-host/kernel32-x64.def
  examples/cmake-host/kernel32-x86.def
  examples/loader-host/CMakeLists.txt
  examples/loader-host/host.c
  examples/pascal-host/PascalHost.dpr)
set(layout_Devtools
  devtools/nfcinit.exe
  devtools/simulated-antenna/ANTINTERFACE.dll
  devtools/simulated-antenna/README.txt
  devtools/trace-proxy/ANTINTERFACE.dll
  devtools/trace-proxy/README.txt
  devtools/wireshark/README.txt
  devtools/wireshark/nfcinit.lua
  share/bash-completion/completions/nfcinit)

# What a plain cmake --install gives, and what each archive holds.
set(layout_plain_install Runtime Development Symbols)
set(layout_sdk_archive Runtime Development Symbols Documentation)
set(layout_devtools_archive Devtools)

# layout_files(<out-var> <component>...): their files, sorted.
function(layout_files out_var)
  set(files)
  foreach(component IN LISTS ARGN)
    list(APPEND files ${layout_${component}})
  endforeach()
  list(SORT files)
  set(${out_var} "${files}" PARENT_SCOPE)
endfunction()

# expect_files("<what>" <actual-list-var> <expected-list-var>): records
# the files missing and the files that should not be there.
function(expect_files what actual_var expected_var)
  set(missing ${${expected_var}})
  list(REMOVE_ITEM missing ${${actual_var}})
  set(extra ${${actual_var}})
  list(REMOVE_ITEM extra ${${expected_var}})
  nfcinit_expect("${what} lacks ${missing}" NOT missing)
  nfcinit_expect("${what} should not hold ${extra}" NOT extra)
endfunction()
