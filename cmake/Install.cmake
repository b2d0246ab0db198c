# What cmake --install puts where, in components (windows build):
#   Runtime       bin/nfcinit.dll
#   Development   lib/nfcinit.lib, include/ (every header), lib/cmake/nfcinit/
#   Symbols       bin/nfcinit.pdb (builds with debug information)
#   Documentation README.md, LICENSE, CHANGELOG.md     } only when named
#   Devtools      devtools/...                         } (cpack, --component)
# A plain cmake --install gives the first three.  Development tools are
# installed under devtools/ only (sim/, cli/, each with COMPONENT Devtools
# EXCLUDE_FROM_ALL), never beside nfcinit.dll: a host loads its
# ANTINTERFACE.DLL from its own folder.
include(CMakePackageConfigHelpers)

install(TARGETS nfcinit EXPORT nfcinitTargets
  RUNTIME DESTINATION bin COMPONENT Runtime
  ARCHIVE DESTINATION lib COMPONENT Development)
install(FILES $<TARGET_PDB_FILE:nfcinit> DESTINATION bin COMPONENT Symbols OPTIONAL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION include COMPONENT Development
        FILES_MATCHING PATTERN "*.h")
# The C# and Python bindings, as sources, beside the headers (which include
# the run-time loader nfcinit_loader.h for C and MinGW hosts).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/bindings/ DESTINATION bindings COMPONENT Development
        PATTERN .gitignore EXCLUDE
        PATTERN __pycache__ EXCLUDE
        PATTERN *.egg-info EXCLUDE
        PATTERN build EXCLUDE)

# find_package(nfcinit 1.0 CONFIG REQUIRED) -> nfcinit::nfcinit
set(package_dir lib/cmake/nfcinit)
install(EXPORT nfcinitTargets NAMESPACE nfcinit:: DESTINATION ${package_dir}
        COMPONENT Development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/nfcinitConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/nfcinitConfig.cmake INSTALL_DESTINATION ${package_dir})
# Records the 32-bit pointer size as well: a 64-bit project cannot use it.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/nfcinitConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/nfcinitConfig.cmake
              ${CMAKE_BINARY_DIR}/package/nfcinitConfigVersion.cmake
        DESTINATION ${package_dir} COMPONENT Development)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION . COMPONENT Documentation EXCLUDE_FROM_ALL)
unset(package_dir)
