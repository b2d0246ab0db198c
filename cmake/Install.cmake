# What cmake --install puts where, in components (windows build):
#   Runtime       bin/nfcinit.dll, bin/nfcinit64.dll, bin/nfcinit-bridge32.exe
#   Development   lib/nfcinit.lib, lib/nfcinit64.lib, include/ (every
#                 header), lib/cmake/nfcinit/, bindings/, toolchains/
#                 (sdk/toolchains: for building hosts)
#   Symbols       bin/nfcinit.pdb, bin/nfcinit64.pdb, bin/nfcinit-bridge32.pdb
#                 (builds with debug information)
#   Documentation README.md (sdk/README.md), LICENSE,  } only when named
#                 CHANGELOG.md, docs/ (the user docs), } (cpack, --component)
#                 examples/                            }
#   Devtools      devtools/...                         }
# A plain cmake --install gives the first three.  Development tools are
# installed under devtools/ only (sim/, cli/, tracer/, devtools/wireshark/,
# each with COMPONENT Devtools EXCLUDE_FROM_ALL), never beside nfcinit.dll:
# a host loads its ANTINTERFACE.DLL from its own folder.
# A 64-bit host ships the three files of bin/ together (docs/bridge.md).
include(CMakePackageConfigHelpers)
set(package_dir lib/cmake/nfcinit)

if(NFCINIT_TREE STREQUAL "msvc64")
  # The msvc64 tree: nfcinit64.dll, and nfcinit::nfcinit on it for
  # 64-bit projects (nfcinitConfig.cmake, from the 32-bit tree, picks it).
  install(TARGETS nfcinit64 EXPORT nfcinit64Targets
    RUNTIME DESTINATION bin COMPONENT Runtime
    ARCHIVE DESTINATION lib COMPONENT Development)
  install(FILES $<TARGET_PDB_FILE:nfcinit64> DESTINATION bin COMPONENT Symbols OPTIONAL)
  install(EXPORT nfcinit64Targets NAMESPACE nfcinit:: FILE nfcinitTargets64.cmake
          DESTINATION ${package_dir} COMPONENT Development)
  unset(package_dir)
  return()
endif()

install(TARGETS nfcinit_bridge32 RUNTIME DESTINATION bin COMPONENT Runtime)
install(FILES $<TARGET_PDB_FILE:nfcinit_bridge32> DESTINATION bin COMPONENT Symbols OPTIONAL)
install(TARGETS nfcinit EXPORT nfcinitTargets
  RUNTIME DESTINATION bin COMPONENT Runtime
  ARCHIVE DESTINATION lib COMPONENT Development)
install(FILES $<TARGET_PDB_FILE:nfcinit> DESTINATION bin COMPONENT Symbols OPTIONAL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION include COMPONENT Development
        FILES_MATCHING PATTERN "*.h")
# The C# and Python bindings, as sources, beside the headers (which include
# the run-time loader nfcinit_loader.h for C and MinGW hosts).  The files
# that carry the version are written into the build tree with the version
# of nfcinit.h (facts/generate.py) and installed from there, so that
# changing it there and building changes them too.
find_program(NFCINIT_PYTHON python3 REQUIRED)
set(versioned_bindings
  bindings/python/pyproject.toml
  bindings/python/src/nfcinit/__init__.py
  bindings/dotnet/Nfcinit.csproj)
set(versioned_excluded)
foreach(file IN LISTS versioned_bindings)
  execute_process(COMMAND ${NFCINIT_PYTHON} ${PROJECT_SOURCE_DIR}/facts/generate.py write ${file}
                          ${CMAKE_BINARY_DIR}/${file}
                  COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${file})
  get_filename_component(folder ${file} DIRECTORY)
  install(FILES ${CMAKE_BINARY_DIR}/${file} DESTINATION ${folder} COMPONENT Development)
  string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${PROJECT_SOURCE_DIR}/${file}")
  list(APPEND versioned_excluded REGEX "^${pattern}$" EXCLUDE)
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/bindings/ DESTINATION bindings COMPONENT Development
        PATTERN .gitignore EXCLUDE
        PATTERN __pycache__ EXCLUDE
        PATTERN *.egg-info EXCLUDE
        PATTERN build EXCLUDE
        ${versioned_excluded})

# find_package(nfcinit 1.0 CONFIG REQUIRED) -> nfcinit::nfcinit
install(EXPORT nfcinitTargets NAMESPACE nfcinit:: DESTINATION ${package_dir}
        COMPONENT Development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/nfcinitConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/nfcinitConfig.cmake INSTALL_DESTINATION ${package_dir})
# For 32-bit and 64-bit projects alike: the package holds both.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/nfcinitConfigVersion.cmake
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/package/nfcinitConfig.cmake
              ${CMAKE_BINARY_DIR}/package/nfcinitConfigVersion.cmake
        DESTINATION ${package_dir} COMPONENT Development)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/sdk/toolchains/ DESTINATION toolchains
        COMPONENT Development)

# The SDK's own README, sdk/README.md, is the archive's README.md.  In the
# sources it lies one folder below the root, so each of its relative links
# loses one "../" here; the rest of sdk/ lands at the root too.
set(sdk_readme ${PROJECT_SOURCE_DIR}/sdk/README.md)
file(READ ${sdk_readme} text)
string(REGEX REPLACE "(\\]\\(|\\]: )\\.\\./" "\\1" text "${text}")
file(WRITE ${CMAKE_BINARY_DIR}/sdk/README.md.new "${text}")
file(COPY_FILE ${CMAKE_BINARY_DIR}/sdk/README.md.new ${CMAKE_BINARY_DIR}/sdk/README.md
     ONLY_IF_DIFFERENT)
file(REMOVE ${CMAKE_BINARY_DIR}/sdk/README.md.new)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sdk_readme})
install(FILES ${CMAKE_BINARY_DIR}/sdk/README.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION . COMPONENT Documentation EXCLUDE_FROM_ALL)
# The user docs: what a host developer reads.  Those for contributors
# (building.md, testing.md, performance.md) stay in the sources.
set(user_docs operations binding bridge cli simulated-module tracer trace-format)
list(TRANSFORM user_docs PREPEND ${PROJECT_SOURCE_DIR}/docs/)
list(TRANSFORM user_docs APPEND .md)
install(FILES ${user_docs} DESTINATION docs COMPONENT Documentation EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples
        COMPONENT Documentation EXCLUDE_FROM_ALL)
unset(package_dir)
unset(sdk_readme)
unset(text)
unset(user_docs)
unset(versioned_bindings)
unset(versioned_excluded)
