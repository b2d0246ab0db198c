# Flags of every image the clang-cl trees link without a C runtime
# (nfcinit.dll, the Wine tests' fake antenna, the MSVC-style test host).
# Each is one that Visual Studio's cl and link accept as well.
#
#   nfcinit_crt_free(<target> ENTRY <symbol> | NO_ENTRY)
#
# /Zl and /NODEFAULTLIB keep every C runtime library out of the link;
# /GS- drops the stack cookies, which need one.  Freestanding, clang may not
# turn a copy loop into a call to memcpy, which for memcpy's own body
# (src/crt_memory.cpp) would be a call to itself.  /SAFESEH (32-bit only:
# 64-bit images have table-based exception handling) fails the link if any
# object is not SafeSEH-compatible; /Brepro makes two builds give the
# same bytes, and /PDBALTPATH keeps the build folder's path out of the image.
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
    $<$<CXX_COMPILER_ID:Clang>:/clang:-ffreestanding -Wconversion>)
  target_link_options(${target} PRIVATE
    /NODEFAULTLIB ${entry} $<$<EQUAL:${CMAKE_SIZEOF_VOID_P},4>:/SAFESEH> /Brepro /MANIFEST:NO
    /OPT:REF /OPT:ICF /INCREMENTAL:NO /PDBALTPATH:%_PDB%)
  set_target_properties(${target} PROPERTIES MSVC_RUNTIME_LIBRARY "")
endfunction()
