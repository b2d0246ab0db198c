# nfcinit.exe (included from cli/CMakeLists.txt in the windows build):
# MinGW, static, loading nfcinit.dll at run time.  Also a folder where it
# meets nfcinit.dll and the simulated ANTINTERFACE.DLL, for scripts/session
# --wine and the Wine tests of tests/cli.
set(NFCINIT_EXE ${CMAKE_CURRENT_BINARY_DIR}/nfcinit.exe)
set(NFCINIT_EXE ${NFCINIT_EXE} PARENT_SCOPE)
nfcinit_add_mingw_executable(nfcinit_exe
  OUTPUT_NAME nfcinit
  SOURCES ${NFCINIT_CLI_SOURCES} dll_library.cpp ${NFCINIT_PROTOCOL_SOURCES}
          ${NFCINIT_SIM_DIR}/settings.cpp
  INCLUDE_DIRECTORIES ${NFCINIT_PROTOCOL_DIR} ${NFCINIT_SIM_DIR}
  COMPILE_OPTIONS -Werror -Wconversion
  LINK_OPTIONS -static-libgcc -static-libstdc++ -lversion)

set(NFCINIT_SIMULATED_SESSION_DIR ${CMAKE_CURRENT_BINARY_DIR}/simulated-session)
set(NFCINIT_SIMULATED_SESSION_DIR ${NFCINIT_SIMULATED_SESSION_DIR} PARENT_SCOPE)
nfcinit_copy_files(nfcinit_simulated_session DESTINATION ${NFCINIT_SIMULATED_SESSION_DIR}
  FILES ${NFCINIT_EXE} $<TARGET_FILE:nfcinit> ${NFCINIT_SIMULATED_ANTENNA_DLL}
  DEPENDS nfcinit_exe nfcinit nfcinit_simulated_antenna)

install(PROGRAMS ${NFCINIT_EXE} DESTINATION devtools COMPONENT Devtools EXCLUDE_FROM_ALL)
# bash completion (for bash on Windows, or a Linux shell driving Wine).
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/completion/nfcinit.bash
        DESTINATION share/bash-completion/completions RENAME nfcinit
        COMPONENT Devtools EXCLUDE_FROM_ALL)
