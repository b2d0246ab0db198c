# Cross build of nfcinit.dll for 32-bit Windows: clang for the
# i686-pc-windows-msvc target and lld-link, with neither a C runtime nor a
# Windows SDK.  Everything this compiler builds is CRT-free; programs that
# need a runtime go through MingwTargets.cmake instead.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)

find_program(CMAKE_CXX_COMPILER clang++ REQUIRED)
find_program(CMAKE_LINKER lld-link REQUIRED)
find_program(NFCINIT_LLVM_NM llvm-nm REQUIRED)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)

# Without a C runtime CMake's trial programs cannot link; compiling is proof
# enough that the compiler works.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# No C runtime to select; keeps /MD and friends off the command lines.
set(CMAKE_MSVC_RUNTIME_LIBRARY "")

set(CMAKE_CXX_FLAGS_INIT "-ffreestanding -fno-exceptions -fno-rtti")
set(CMAKE_USER_MAKE_RULES_OVERRIDE_CXX ${CMAKE_CURRENT_LIST_DIR}/WindowsLinkRules.cmake)
