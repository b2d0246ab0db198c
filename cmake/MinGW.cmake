# What the two MinGW toolchain files share (included by i686-w64-mingw32.cmake
# and x86_64-w64-mingw32.cmake after they set NFCINIT_MINGW_TRIPLE).  MinGW
# builds the development tools and the Windows test hosts; CTest and
# gtest_discover_tests run them under Wine through scripts/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
# The POSIX thread model: the C++ library's std::thread and std::mutex,
# which GoogleTest needs (the win32 model has neither).
set(CMAKE_C_COMPILER ${NFCINIT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NFCINIT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${NFCINIT_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${NFCINIT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program and DLL carries its C and C++ runtime inside: nothing of
# MinGW's needs to be beside it at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)

# -O2, not CMake's -O3 for Release: at -O3 GCC 12 warns falsely about
# std::vector inserts (-Warray-bounds), and the tools build with -Werror.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "")
