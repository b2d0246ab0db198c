# Cross build of nfcinit.dll for 32-bit Windows from Linux: clang-cl for the
# i686-pc-windows-msvc target, lld-link, llvm-rc, llvm-mt and llvm-lib, with
# neither a C runtime nor a Windows SDK.  This file only picks the tools;
# every flag is set on the targets (src/CMakeLists.txt), so the same
# CMakeLists configures with Visual Studio on Windows, without this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)

# lld-link 15 and later write the export table as link.exe does (ordinal
# base 1, one slot per export); lld-link 14 starts at 0 with an empty slot.
find_program(CMAKE_CXX_COMPILER NAMES clang-cl clang-cl-19 clang-cl-18 clang-cl-17 clang-cl-16
                                      clang-cl-15 clang-cl-14 REQUIRED)
find_program(CMAKE_LINKER NAMES lld-link-19 lld-link-18 lld-link-17 lld-link-16 lld-link-15
             REQUIRED DOC "lld-link 15 or later (Debian: lld-19)")
find_program(CMAKE_RC_COMPILER NAMES llvm-rc llvm-rc-19 llvm-rc-14 REQUIRED)
find_program(CMAKE_MT NAMES llvm-mt llvm-mt-19 llvm-mt-14 REQUIRED)
find_program(CMAKE_AR NAMES llvm-lib llvm-lib-19 llvm-lib-14 REQUIRED)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)

# Without a C runtime CMake's trial programs cannot link; compiling is proof
# enough that the compiler works.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Else CMake adds kernel32.lib user32.lib ... to every link, and there is no
# SDK to hold them.
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "")
