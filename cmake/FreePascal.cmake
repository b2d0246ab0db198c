# Free Pascal for Windows in the MinGW trees, each with its compiler: the
# mingw32 tree's programs are i386-win32, the mingw64 tree's x86_64-win64.  CMake has no Pascal language, so units and programs are
# custom commands, each compiled once.  The compilers and their run-time
# libraries come from scripts/free-pascal (built by scripts/install-deps),
# in the folder the superbuild passes as NFCINIT_FREE_PASCAL;
# NFCINIT_FREE_PASCAL_FOUND says whether they are there.
#
#   nfcinit_pascal_unit(<target> <source.pas> [UNITS <unit target>...])
#     Compiles the unit into this tree's units folder, where the programs
#     find it (and never its source).  Sets <target>_PPU.
#   nfcinit_pascal_program(<target> <source.dpr> OUTPUT <exe>
#                          [UNITS <unit target>...])
#     Compiles and links the program, with the units named; the exe lands
#     at OUTPUT.
# Warnings are errors.
include_guard(GLOBAL)

set(NFCINIT_FREE_PASCAL "" CACHE PATH "scripts/free-pascal's folder of Windows compilers")
if(NFCINIT_TREE STREQUAL "mingw64")
  set(_nfcinit_pascal ppcx64 win64 x86_64-win64)
else()
  set(_nfcinit_pascal ppcross386 win32 i386-win32)
endif()
list(GET _nfcinit_pascal 0 _nfcinit_compiler)
list(GET _nfcinit_pascal 1 _nfcinit_target)
list(GET _nfcinit_pascal 2 _nfcinit_units)
set(NFCINIT_PASCAL_COMPILER ${NFCINIT_FREE_PASCAL}/bin/${_nfcinit_compiler} -n
    -T${_nfcinit_target} -Fu${NFCINIT_FREE_PASCAL}/units/${_nfcinit_units})
set(NFCINIT_FREE_PASCAL_FOUND FALSE)
if(EXISTS ${NFCINIT_FREE_PASCAL}/bin/${_nfcinit_compiler} AND
   IS_DIRECTORY ${NFCINIT_FREE_PASCAL}/units/${_nfcinit_units})
  set(NFCINIT_FREE_PASCAL_FOUND TRUE)
endif()
set(NFCINIT_PASCAL_UNITS ${CMAKE_BINARY_DIR}/pascal-units)

# One compile of source into output (a unit's .ppu or a program), its
# object files in objects, after the units named; the target that makes
# it.
function(_nfcinit_pascal_compile target source output objects units what)
  set(depends)
  foreach(unit IN LISTS units)
    list(APPEND depends ${${unit}_PPU})
  endforeach()
  get_filename_component(folder ${output} DIRECTORY)
  if(output MATCHES "[.]ppu$")
    set(name)
  else()
    set(name -o${output})
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${objects} ${folder}
    COMMAND ${NFCINIT_PASCAL_COMPILER} -vew -Sew -Fu${NFCINIT_PASCAL_UNITS} -FU${objects} ${name}
            ${source}
    DEPENDS ${source} ${depends}
    COMMENT "Free Pascal: ${what}" VERBATIM)
  add_custom_target(${target} ${ARGN} DEPENDS ${output})
  foreach(unit IN LISTS units)
    add_dependencies(${target} ${unit})
  endforeach()
endfunction()

function(nfcinit_pascal_unit target source)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "UNITS")
  get_filename_component(name ${source} NAME_WE)
  set(ppu ${NFCINIT_PASCAL_UNITS}/${name}.ppu)
  _nfcinit_pascal_compile(${target} ${source} ${ppu} ${NFCINIT_PASCAL_UNITS} "${arg_UNITS}"
                          "the unit ${name}")
  set(${target}_PPU ${ppu} PARENT_SCOPE)
endfunction()

function(nfcinit_pascal_program target source)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "OUTPUT" "UNITS")
  get_filename_component(name ${source} NAME_WE)
  _nfcinit_pascal_compile(${target} ${source} ${arg_OUTPUT}
                          ${CMAKE_CURRENT_BINARY_DIR}/${target}.objects "${arg_UNITS}"
                          "the program ${name}" ALL)
endfunction()
