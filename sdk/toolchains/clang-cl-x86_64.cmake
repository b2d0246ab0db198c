# CMake toolchain file: a 64-bit Windows host cross-built on Linux with
# clang-cl and lld-link (Debian: apt-get install clang lld llvm), for the
# MSVC ABI, with neither a C runtime nor a Windows SDK, since neither ships
# for Linux.  The host calls nothing but nfcinit64.dll and starts at an entry
# of its own (examples/cmake-host with -DHOST_WITHOUT_CRT=ON; its README
# explains the entry).  From the SDK's folder:
#
#   cmake -S examples/cmake-host -B build/cmake-host -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=$PWD/toolchains/clang-cl-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=$PWD -DCMAKE_BUILD_TYPE=Release -DHOST_WITHOUT_CRT=ON
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(clang_cl_names clang-cl clang-cl-19 clang-cl-18 clang-cl-17 clang-cl-16 clang-cl-15 clang-cl-14)
find_program(CMAKE_C_COMPILER NAMES ${clang_cl_names} REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${clang_cl_names} REQUIRED)
find_program(CMAKE_LINKER NAMES lld-link lld-link-19 lld-link-18 lld-link-17 lld-link-16
                                lld-link-15 lld-link-14 REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc llvm-rc-19 llvm-rc-14 REQUIRED)
find_program(CMAKE_MT NAMES llvm-mt llvm-mt-19 llvm-mt-14 REQUIRED)
find_program(CMAKE_AR NAMES llvm-lib llvm-lib-19 llvm-lib-14 REQUIRED)
unset(clang_cl_names)
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)

# Without a C runtime CMake's trial programs cannot link; that they compile
# is proof enough that the compiler works.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Else CMake links kernel32.lib user32.lib ..., which only a Windows SDK has.
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "")
