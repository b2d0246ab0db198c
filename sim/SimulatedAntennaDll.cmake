# The windows build of the simulated module (included from
# sim/CMakeLists.txt): a stand-in ANTINTERFACE.DLL built with MinGW, static,
# so it needs no DLL of its own.  It drives no hardware, so it is built in a
# folder of its own and installed under devtools/simulated-antenna with a
# note, never beside nfcinit.dll.
set(NFCINIT_SIMULATED_ANTENNA_DIR ${CMAKE_CURRENT_BINARY_DIR}/simulated-antenna)
set(NFCINIT_SIMULATED_ANTENNA_DLL ${NFCINIT_SIMULATED_ANTENNA_DIR}/ANTINTERFACE.dll)
set(NFCINIT_SIMULATED_ANTENNA_DLL ${NFCINIT_SIMULATED_ANTENNA_DLL} PARENT_SCOPE)

nfcinit_add_mingw_dll(nfcinit_simulated_antenna
  OUTPUT_NAME ANTINTERFACE
  DEF antinterface_sim.def
  SOURCES ${NFCINIT_PROTOCOL_SOURCES} ${NFCINIT_SIM_SOURCES} dll_antenna.cpp
  INCLUDE_DIRECTORIES ${NFCINIT_PROTOCOL_DIR}
  OUTPUT_DIRECTORY ${NFCINIT_SIMULATED_ANTENNA_DIR}
  COMPILE_OPTIONS -Werror -Wconversion
  LINK_OPTIONS -static-libgcc -static-libstdc++)

install(FILES ${NFCINIT_SIMULATED_ANTENNA_DLL} DESTINATION devtools/simulated-antenna
        COMPONENT Devtools EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/DEVTOOL-README.txt
        DESTINATION devtools/simulated-antenna RENAME README.txt
        COMPONENT Devtools EXCLUDE_FROM_ALL)
