# The msvc64 tree: a cross build for 64-bit Windows from Linux with
# clang-cl (x86_64-pc-windows-msvc), nfcinit64.dll.  See ClangCl.cmake.
set(NFCINIT_TREE msvc64)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(NFCINIT_MSVC_TARGET x86_64-pc-windows-msvc)
include(${CMAKE_CURRENT_LIST_DIR}/ClangCl.cmake)
