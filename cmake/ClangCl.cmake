# What the two clang-cl toolchain files share (included by
# i686-windows-msvc.cmake and x86_64-windows-msvc.cmake after they set
# CMAKE_SYSTEM_PROCESSOR and NFCINIT_MSVC_TARGET): clang-cl, lld-link,
# llvm-rc, llvm-mt and llvm-lib, with neither a C runtime nor a Windows SDK.
# These files only pick the tools; every flag is set on the targets
# (cmake/CrtFree.cmake), so the same CMakeLists configure with Visual Studio
# on Windows, without a toolchain file.
set(CMAKE_SYSTEM_NAME Windows)

# lld-link 15 and later write the export table as link.exe does (ordinal
# base 1, one slot per export); lld-link 14 starts at 0 with an empty slot.
# The release is built with clang-cl 19 (cmake/Reproducible.cmake says what
# 14 cannot do), and the same bytes come only from the same compiler.
find_program(CMAKE_CXX_COMPILER NAMES clang-cl-19 clang-cl clang-cl-18 clang-cl-17 clang-cl-16
                                      clang-cl-15 clang-cl-14 REQUIRED)
find_program(CMAKE_LINKER NAMES lld-link-19 lld-link-18 lld-link-17 lld-link-16 lld-link-15
             REQUIRED DOC "lld-link 15 or later (Debian: lld-19)")
find_program(CMAKE_RC_COMPILER NAMES llvm-rc llvm-rc-19 llvm-rc-14 REQUIRED)
find_program(CMAKE_MT NAMES llvm-mt llvm-mt-19 llvm-mt-14 REQUIRED)
find_program(CMAKE_AR NAMES llvm-lib llvm-lib-19 llvm-lib-14 REQUIRED)
set(CMAKE_CXX_COMPILER_TARGET ${NFCINIT_MSVC_TARGET})

# Without a C runtime CMake's trial programs cannot link; compiling is proof
# enough that the compiler works.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Else CMake adds kernel32.lib user32.lib ... to every link, and there is no
# SDK to hold them.
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "")

# How the tests run what this toolchain builds (nothing else needs Wine).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
