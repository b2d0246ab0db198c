# Flags of every image the clang-cl trees link without a C runtime
# (nfcinit.dll, the Wine tests' fake antenna, the MSVC-style test host).
# Each is one that Visual Studio's cl and link accept as well.
#
#   nfcinit_crt_free(<target> ENTRY <symbol> | NO_ENTRY)
#   nfcinit_kernel32_library(<target> <def>)
#     Links <target> with a kernel32.lib of exactly the functions of <def>
#     (relative to the calling folder), made with llvm-dlltool -k: lld-link
#     /lib would import a 32-bit standard-call function by its decorated
#     name (Sleep@4 rather than Sleep).  There is no SDK to hold one.
#
# /Zl and /NODEFAULTLIB keep every C runtime library out of the link;
# /GS- drops the stack cookies, which need one.  Freestanding, clang may not
# turn a copy loop into a call to memcpy, which for memcpy's own body
# (src/crt_memory.cpp) would be a call to itself.  /SAFESEH (32-bit only:
# 64-bit images have table-based exception handling) fails the link if any
# object is not SafeSEH-compatible; /Brepro makes two builds give the
# same bytes, and /PDBALTPATH keeps the build folder's path out of the image
# (cmake/Reproducible.cmake keeps it out of the PDB, where the link's
# command line names the .def: a copy in the build tree).
# Freestanding, clang 14 also leaves out a 64-bit image's unwind tables,
# which Windows needs to walk the stack through it (as cl writes them
# always): -funwind-tables keeps them.
include_guard(GLOBAL)

function(nfcinit_crt_free target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_ENTRY" "ENTRY" "")
  if(arg_NO_ENTRY)
    set(entry /NOENTRY)
  elseif(arg_ENTRY)
    set(entry /ENTRY:${arg_ENTRY})
  else()
    message(FATAL_ERROR "nfcinit_crt_free(${target}): give ENTRY <symbol> or NO_ENTRY")
  endif()
  target_compile_options(${target} PRIVATE
    /GS- /Zl /GR- /W4 /WX /Brepro
    $<$<CXX_COMPILER_ID:Clang>:/clang:-ffreestanding -Wconversion>
    $<$<AND:$<CXX_COMPILER_ID:Clang>,$<STREQUAL:${NFCINIT_TREE},msvc64>>:/clang:-funwind-tables>)
  target_link_options(${target} PRIVATE
    /NODEFAULTLIB ${entry} $<$<STREQUAL:${NFCINIT_TREE},msvc32>:/SAFESEH> /Brepro /MANIFEST:NO
    /OPT:REF /OPT:ICF /INCREMENTAL:NO /PDBALTPATH:%_PDB%)
  set_target_properties(${target} PROPERTIES MSVC_RUNTIME_LIBRARY "")
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL nfcinit_build_tree_def [[${target}]])")
endfunction()

find_program(NFCINIT_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-19 llvm-dlltool-14 REQUIRED)
function(nfcinit_kernel32_library target def)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}-kernel32)
  if(NFCINIT_TREE STREQUAL "msvc64")
    set(machine i386:x86-64)
  else()
    set(machine i386)
  endif()
  add_custom_command(
    OUTPUT ${folder}/kernel32.lib
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${NFCINIT_LLVM_DLLTOOL} -m ${machine} -k -d ${CMAKE_CURRENT_SOURCE_DIR}/${def}
            -l ${folder}/kernel32.lib
    DEPENDS ${def}
    COMMENT "kernel32 import library of ${target}" VERBATIM)
  add_custom_target(${target}_kernel32 DEPENDS ${folder}/kernel32.lib)
  add_dependencies(${target} ${target}_kernel32)
  target_link_libraries(${target} PRIVATE ${folder}/kernel32.lib)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${folder}/kernel32.lib)
endfunction()
