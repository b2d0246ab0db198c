# The mingw32 tree: MinGW for 32-bit Windows (Debian: g++-mingw-w64-i686),
# run under 32-bit Wine.
set(NFCINIT_TREE mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(NFCINIT_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
