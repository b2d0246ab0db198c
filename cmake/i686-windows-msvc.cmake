# The msvc32 tree: a cross build for 32-bit Windows from Linux with
# clang-cl (i686-pc-windows-msvc), nfcinit.dll as released.  See
# ClangCl.cmake, and Trees.cmake for the trees.
set(NFCINIT_TREE msvc32)
set(CMAKE_SYSTEM_PROCESSOR X86)
set(NFCINIT_MSVC_TARGET i686-pc-windows-msvc)
include(${CMAKE_CURRENT_LIST_DIR}/ClangCl.cmake)
