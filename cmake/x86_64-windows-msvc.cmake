# Cross build for 64-bit Windows from Linux with clang-cl
# (x86_64-pc-windows-msvc).  See ClangCl.cmake.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(NFCINIT_MSVC_TARGET x86_64-pc-windows-msvc)
include(${CMAKE_CURRENT_LIST_DIR}/ClangCl.cmake)
