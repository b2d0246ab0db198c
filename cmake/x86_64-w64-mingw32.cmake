# The mingw64 tree: MinGW for 64-bit Windows (Debian: g++-mingw-w64-x86-64),
# run under 64-bit Wine.
set(NFCINIT_TREE mingw64)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(NFCINIT_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
