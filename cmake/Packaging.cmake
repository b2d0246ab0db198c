# cpack (preset windows): two zip files in build/windows/packages,
#   nfcinit-<version>-win32.zip           Runtime, Development, Symbols and
#                                         README.md, LICENSE, CHANGELOG.md
#   nfcinit-<version>-win32-devtools.zip  Devtools
# Both hold the cmake --install layout from their root, so unpacked into
# one folder they give the same tree as installing every component.  The
# build has put the bindings' .nupkg and wheels there already
# (cmake/BindingPackages.cmake).  Then cmake/ReleaseFiles.cmake makes the
# zips the same bytes from every build of the commit and writes SHA256SUMS
# of the whole release beside them.
set(CPACK_PACKAGE_NAME nfcinit)
set(CPACK_PACKAGE_VENDOR "The nfcinit authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Drives an NFC initiator module through ANTINTERFACE.DLL")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENTS_ALL Runtime Development Symbols Documentation)
if(NFCINIT_DEVTOOLS)
  list(APPEND CPACK_COMPONENTS_ALL Devtools)
endif()
set(CPACK_ARCHIVE_SDK_FILE_NAME nfcinit-${PROJECT_VERSION}-win32)
set(CPACK_ARCHIVE_DEVTOOLS_FILE_NAME nfcinit-${PROJECT_VERSION}-win32-devtools)
# cpack of a tree configured but not built says what to build first.
set(NFCINIT_DEVTOOLS_BUILT)
set(NFCINIT_BUILD_COMMAND "${CMAKE_BINARY_DIR}")
if(NFCINIT_DEVTOOLS)
  set(NFCINIT_DEVTOOLS_BUILT "\"$<TARGET_FILE:mingw32::nfcinit>\"")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackBuilt.cmake.in
               ${CMAKE_BINARY_DIR}/package/CPackBuilt.cmake.in @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/package/CPackBuilt.cmake
     INPUT ${CMAKE_BINARY_DIR}/package/CPackBuilt.cmake.in)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package/CPackBuilt.cmake)
unset(NFCINIT_DEVTOOLS_BUILT)
unset(NFCINIT_BUILD_COMMAND)
find_program(NFCINIT_PYTHON python3 REQUIRED)
set(CPACK_NFCINIT_PYTHON ${NFCINIT_PYTHON})
set(CPACK_NFCINIT_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_NFCINIT_BUILD_PACKAGES ${CPACK_PACKAGE_DIRECTORY})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ReleaseFiles.cmake)
include(CPack)
cpack_add_component_group(sdk DISPLAY_NAME "nfcinit SDK")
cpack_add_component_group(devtools DISPLAY_NAME "nfcinit development tools")
foreach(component Runtime Development Symbols Documentation)
  cpack_add_component(${component} GROUP sdk)
endforeach()
cpack_add_component(Devtools GROUP devtools)
