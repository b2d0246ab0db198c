# The other toolchains' trees of the windows build (docs/building.md).
#
# A CMake tree has one C++ compiler, and a workflow preset of CMake 3.25
# runs the steps of a single configure preset, so the windows build is a
# superbuild: this tree (msvc32, which makes the release) builds the same
# sources with each other toolchain as an ExternalProject, in a folder of
# its own below this one, named after the tree.  Each such tree
#   - is configured and built by `cmake --build` of this tree, after the
#     trees and targets it takes files from (its TAKES and DEPENDS);
#   - has its tests run by `ctest` of this tree;
#   - is installed by `cmake --install` and cpack of this tree, component by
#     component (unless it ships nothing: NO_INSTALL).
#
#   nfcinit_toolchain_build(<tree> TOOLCHAIN <file in cmake/>
#                           [INPUTS <variable>=<value>...] [TAKES <tree>...]
#                           [OUTPUTS <target>=<file>...] [DEPENDS <target>...]
#                           [NEEDS <program or file>...] [NO_INSTALL])
#     Builds the tree (cmake/Trees.cmake) in ${CMAKE_BINARY_DIR}/<tree> with
#     its toolchain file, in Release, with each INPUT as a cache variable
#     (values may be generator expressions such as $<TARGET_FILE:nfcinit>).
#     TAKES: the trees whose outputs it takes, each given as the location of
#     its export file, and built before it (this tree too, as
#     nfcinit_export_tree_outputs has it).  OUTPUTS: the files of it that
#     this tree takes, as imported targets <tree>::<target> of the file
#     below its folder: this tree is configured before it, so cannot read
#     its export file.  Configuring this tree stops, naming them, when
#     programs (found on PATH) or files (absolute paths) it NEEDS are
#     missing.  NO_INSTALL: the tree ships nothing, so installing and cpack
#     need it neither built nor configured.
include_guard(GLOBAL)
include(ExternalProject)

# ctest of this tree reads this file too: the other trees' tests join ours.
set(NFCINIT_TOOLCHAIN_TESTS ${CMAKE_BINARY_DIR}/toolchain-build-tests.cmake)
file(WRITE ${NFCINIT_TOOLCHAIN_TESTS} "# The tests of the other toolchains' trees (cmake/Superbuild.cmake).\n")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
             ${NFCINIT_TOOLCHAIN_TESTS})

function(nfcinit_toolchain_build name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_INSTALL" "TOOLCHAIN"
                        "INPUTS;TAKES;OUTPUTS;DEPENDS;NEEDS")
  set(missing)
  foreach(need IN LISTS arg_NEEDS)
    if(IS_ABSOLUTE ${need})
      if(NOT EXISTS ${need})
        list(APPEND missing ${need})
      endif()
    else()
      find_program(NFCINIT_FOUND_${need} ${need})
      if(NOT NFCINIT_FOUND_${need})
        list(APPEND missing ${need})
      endif()
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "NFCINIT_DEVTOOLS (the development tools and the Wine tests) needs "
      "${missing}, which were not found.  Install them (as root: scripts/install-deps), or "
      "configure with -DNFCINIT_DEVTOOLS=OFF (preset windows-dll) to build the release alone.")
  endif()
  set(tree ${CMAKE_BINARY_DIR}/${name})
  foreach(taken IN LISTS arg_TAKES)
    string(TOUPPER ${taken} variable)
    if(taken STREQUAL NFCINIT_TREE)
      list(APPEND arg_INPUTS NFCINIT_${variable}_OUTPUTS=${NFCINIT_TREE_OUTPUTS_FILE})
      list(APPEND arg_DEPENDS nfcinit_tree_outputs)
    else()
      list(APPEND arg_INPUTS NFCINIT_${variable}_OUTPUTS=${CMAKE_BINARY_DIR}/${taken}/nfcinit-outputs.cmake)
      list(APPEND arg_DEPENDS ${taken})
    endif()
  endforeach()
  set(byproducts)
  foreach(output IN LISTS arg_OUTPUTS)
    string(REGEX MATCH "^([^=]+)=(.+)$" output ${output})
    set(imported ${name}::${CMAKE_MATCH_1})
    set(file ${tree}/${CMAKE_MATCH_2})
    if(file MATCHES "[.]exe$")
      add_executable(${imported} IMPORTED GLOBAL)
    else()
      add_library(${imported} UNKNOWN IMPORTED GLOBAL)
    endif()
    set_target_properties(${imported} PROPERTIES IMPORTED_LOCATION ${file})
    list(APPEND byproducts ${file})
  endforeach()
  list(TRANSFORM arg_INPUTS PREPEND -D)
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${tree}
    STAMP_DIR ${tree}/superbuild-stamps
    TMP_DIR ${tree}/superbuild-tmp
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${arg_TOOLCHAIN}
               -DNFCINIT_SUPERBUILD_TREE=${name} -DCMAKE_BUILD_TYPE=Release ${arg_INPUTS}
    # Its own build decides what is out of date.
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${byproducts}
    INSTALL_COMMAND ""
    DEPENDS ${arg_DEPENDS}
    # <name>-configure: configures it (after its inputs), so that one
    # target of it can be built on its own.
    STEP_TARGETS configure)
  file(APPEND ${NFCINIT_TOOLCHAIN_TESTS} "subdirs(\"${tree}\")\n")
  # Its install script, for whichever component this install is of.
  if(NOT arg_NO_INSTALL)
    install(CODE "include(\"${tree}/cmake_install.cmake\")" ALL_COMPONENTS)
  endif()
endfunction()
