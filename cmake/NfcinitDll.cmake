# nfcinit.dll and its import library nfcinit.lib (included from
# src/CMakeLists.txt in the windows build, so paths are relative to src/).
#
# The DLL's only import is ANTINTERFACE.DLL, through an import library made
# from our own antinterface.def; its exports and ordinals come from
# nfcinit.def alone.  A check compares both .def files with the header
# before the DLL links, so they cannot drift apart.

set(NFCINIT_EXPORTS_DEF ${CMAKE_CURRENT_SOURCE_DIR}/nfcinit.def)
set(NFCINIT_IMPORTS_DEF ${CMAKE_CURRENT_SOURCE_DIR}/antinterface.def)
set(NFCINIT_ANTINTERFACE_LIB ${CMAKE_CURRENT_BINARY_DIR}/antinterface/ANTINTERFACE.lib)

add_custom_command(
  OUTPUT ${NFCINIT_ANTINTERFACE_LIB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/antinterface
  COMMAND ${CMAKE_LINKER} /nologo /machine:x86 /def:${NFCINIT_IMPORTS_DEF}
          /out:${NFCINIT_ANTINTERFACE_LIB}
  DEPENDS ${NFCINIT_IMPORTS_DEF}
  COMMENT "Import library for ANTINTERFACE.DLL"
  VERBATIM)
add_custom_target(nfcinit_antinterface_lib DEPENDS ${NFCINIT_ANTINTERFACE_LIB})

# The header's declarations, decorated by the same compiler as the DLL.
add_library(nfcinit_declared_names OBJECT ${PROJECT_SOURCE_DIR}/cmake/declared_names.cpp)
target_include_directories(nfcinit_declared_names PRIVATE ${PROJECT_SOURCE_DIR}/include)
set(NFCINIT_EXPORTS_CHECKED ${CMAKE_CURRENT_BINARY_DIR}/exports_checked.stamp)
add_custom_command(
  OUTPUT ${NFCINIT_EXPORTS_CHECKED}
  COMMAND ${CMAKE_COMMAND} -DNM=${NFCINIT_LLVM_NM} -DPROBE=$<TARGET_OBJECTS:nfcinit_declared_names>
          -DEXPORTS_DEF=${NFCINIT_EXPORTS_DEF} -DIMPORTS_DEF=${NFCINIT_IMPORTS_DEF}
          -DSTAMP=${NFCINIT_EXPORTS_CHECKED} -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake
  DEPENDS nfcinit_declared_names $<TARGET_OBJECTS:nfcinit_declared_names>
          ${NFCINIT_EXPORTS_DEF} ${NFCINIT_IMPORTS_DEF} ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake
  COMMENT "Checking nfcinit.h against nfcinit.def and antinterface.def"
  VERBATIM)
add_custom_target(nfcinit_exports_checked DEPENDS ${NFCINIT_EXPORTS_CHECKED})

add_library(nfcinit SHARED ${NFCINIT_SOURCES} dll_main.cpp crt_memory.cpp nfcinit.def)
target_include_directories(nfcinit PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:include>)
target_compile_options(nfcinit PRIVATE ${NFCINIT_COMPILE_OPTIONS})
target_link_libraries(nfcinit PRIVATE ${NFCINIT_ANTINTERFACE_LIB})
target_link_options(nfcinit PRIVATE /entry:DllMain)
set_target_properties(nfcinit PROPERTIES
  PREFIX "" IMPORT_PREFIX "" SUFFIX ".dll" IMPORT_SUFFIX ".lib"
  LINK_DEPENDS "${NFCINIT_ANTINTERFACE_LIB}")
add_dependencies(nfcinit nfcinit_antinterface_lib nfcinit_exports_checked)

install(TARGETS nfcinit RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/include/nfcinit.h DESTINATION include)
