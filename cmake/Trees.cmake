# The trees of the build (docs/building.md, "One tree per toolchain"), each
# known by its name, NFCINIT_TREE, which its toolchain file sets:
#   native    no toolchain file: the library, nfcinit, the native tests
#   msvc32    i686-windows-msvc.cmake: nfcinit.dll as released, and the
#             superbuild of the others
#   msvc64    x86_64-windows-msvc.cmake: nfcinit64.dll
#   mingw32   i686-w64-mingw32.cmake: the development tools, the Wine tests
#   mingw64   x86_64-w64-mingw32.cmake: the bridge's 64-bit test hosts
# msvc* are the CRT-free trees of the MSVC ABI, mingw* the MinGW ones.  CMake
# files ask for a tree by its name, never by its compiler's traits.  (Visual
# Studio on Windows, without a toolchain file, names it: -DNFCINIT_TREE=msvc32.)
#
# What a tree takes from another it gets from that tree's export file (its
# export location: nfcinit-outputs.cmake in its build folder), as imported
# targets named <tree>::<target>:
#
#   nfcinit_export_tree_outputs(<target>...)
#     Writes this tree's export file with these targets, for the trees that
#     take them, and the target nfcinit_tree_outputs that builds them.
#   nfcinit_take_tree_outputs(<tree>...)
#     Imports the targets of each tree named, from the export file that the
#     superbuild gives as NFCINIT_<TREE>_OUTPUTS (or -D, to build this tree
#     alone).
include_guard(GLOBAL)

set(NFCINIT_TREES native msvc32 msvc64 mingw32 mingw64)
if(NOT DEFINED NFCINIT_TREE)
  set(NFCINIT_TREE native)
endif()
if(NOT NFCINIT_TREE IN_LIST NFCINIT_TREES)
  list(JOIN NFCINIT_TREES ", " trees)
  message(FATAL_ERROR "NFCINIT_TREE is ${NFCINIT_TREE}, which is none of the trees: ${trees}")
endif()
# The superbuild names the tree it builds as well (cmake/Superbuild.cmake).
if(DEFINED NFCINIT_SUPERBUILD_TREE AND NOT NFCINIT_SUPERBUILD_TREE STREQUAL NFCINIT_TREE)
  message(FATAL_ERROR "The superbuild builds this tree as ${NFCINIT_SUPERBUILD_TREE}, but its "
                      "toolchain file (${CMAKE_TOOLCHAIN_FILE}) names it ${NFCINIT_TREE}")
endif()
set(NFCINIT_TREE_OUTPUTS_FILE ${CMAKE_BINARY_DIR}/nfcinit-outputs.cmake)

function(nfcinit_export_tree_outputs)
  export(TARGETS ${ARGN} NAMESPACE ${NFCINIT_TREE}:: FILE ${NFCINIT_TREE_OUTPUTS_FILE})
  add_custom_target(nfcinit_tree_outputs DEPENDS ${ARGN})
endfunction()

function(nfcinit_take_tree_outputs)
  foreach(tree IN LISTS ARGN)
    string(TOUPPER ${tree} variable)
    set(variable NFCINIT_${variable}_OUTPUTS)
    set(${variable} "" CACHE FILEPATH "The ${tree} tree's nfcinit-outputs.cmake")
    if(NOT EXISTS "${${variable}}")
      message(FATAL_ERROR "The ${NFCINIT_TREE} tree takes files from the ${tree} tree: configure "
        "the windows preset (which builds it), or give "
        "-D${variable}=<its build folder>/nfcinit-outputs.cmake")
    endif()
    include(${${variable}})
  endforeach()
endfunction()
