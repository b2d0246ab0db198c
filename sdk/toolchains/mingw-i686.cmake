# CMake toolchain file: a 32-bit Windows host cross-built on Linux with
# MinGW-w64 (Debian: apt-get install gcc-mingw-w64-i686, and
# g++-mingw-w64-i686 for C++).  From the SDK's folder:
#
#   cmake -S examples/loader-host -B build/loader-host -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=$PWD/toolchains/mingw-i686.cmake \
#         -DCMAKE_PREFIX_PATH=$PWD -DCMAKE_BUILD_TYPE=Release
#
# MinGW decorates C++ names its own way, so its programs cannot link
# nfcinit.lib: they bind nfcinit.dll at run time with
# include/nfcinit_loader.h (examples/loader-host).  A 64-bit host takes
# toolchains/mingw-x86_64.cmake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

# Debian's plain names follow the thread model chosen with
# update-alternatives; either model will do for the loader.
find_program(CMAKE_C_COMPILER NAMES i686-w64-mingw32-gcc i686-w64-mingw32-gcc-posix
                                    i686-w64-mingw32-gcc-win32 REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES i686-w64-mingw32-g++ i686-w64-mingw32-g++-posix
                                      i686-w64-mingw32-g++-win32)
find_program(CMAKE_RC_COMPILER NAMES i686-w64-mingw32-windres)

# Headers and libraries come from MinGW's own tree; packages such as
# nfcinit's are also found where CMAKE_PREFIX_PATH names them.
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# MinGW's runtime linked in: the exe needs no MinGW DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
