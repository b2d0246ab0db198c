# cpack of the windows build writes the two release archives, named with
# the version of include/nfcinit.h, each holding exactly its components'
# files (install_layout.cmake), and SHA256SUMS of them (cmake -P):
#   -DBUILD=<build dir>  -DOUT=<scratch dir>  -DCONFIG=<build type>
#   -DDEVTOOLS=ON|OFF    whether the build has the development tools
#   -DOBJDUMP=<objdump>  to read the development tools' sections
# Both are then unpacked into one empty folder, OUT/unpacked, as a user
# would: the setup of the tests that build and run hosts from it and check
# its links.  The development tools in it carry no debug information.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptChecks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Version.cmake)
string(TOLOWER "${CONFIG}" config_lower)
set(CONFIG ${config_lower})
include(${CMAKE_CURRENT_LIST_DIR}/install_layout.cmake)

file(REMOVE_RECURSE ${OUT})
find_program(CPACK cpack HINTS ${CMAKE_COMMAND}/.. REQUIRED)
execute_process(COMMAND ${CPACK} --config ${BUILD}/CPackConfig.cmake -B ${OUT} -C ${CONFIG}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()

set(archives nfcinit-${NFCINIT_VERSION}-win32.zip)
set(contents layout_sdk_archive)
if(DEVTOOLS)
  list(APPEND archives nfcinit-${NFCINIT_VERSION}-win32-devtools.zip)
  list(APPEND contents layout_devtools_archive)
endif()
file(GLOB written RELATIVE ${OUT} ${OUT}/*.zip)
list(SORT written)
set(expected ${archives})
list(SORT expected)
nfcinit_expect("cpack wrote ${written}, not ${expected}" written STREQUAL expected)

# SHA256SUMS beside them: one line for each other file of the folder, in
# name order, with its hash.
file(GLOB released LIST_DIRECTORIES false RELATIVE ${OUT} ${OUT}/*)
list(REMOVE_ITEM released SHA256SUMS)
list(SORT released)
set(expected_sums)
foreach(name IN LISTS released)
  file(SHA256 ${OUT}/${name} hash)
  string(APPEND expected_sums "${hash}  ${name}\n")
endforeach()
if(EXISTS ${OUT}/SHA256SUMS)
  file(READ ${OUT}/SHA256SUMS sums)
  nfcinit_expect("SHA256SUMS holds\n${sums}not\n${expected_sums}" sums STREQUAL expected_sums)
else()
  nfcinit_fail("cpack wrote no SHA256SUMS beside ${written}")
endif()

foreach(archive components IN ZIP_LISTS archives contents)
  if(NOT EXISTS ${OUT}/${archive})
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${OUT}/${archive}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  nfcinit_expect("cannot list ${archive}" result EQUAL 0)
  string(REGEX MATCHALL "[^\n]+" files "${listing}")
  list(FILTER files EXCLUDE REGEX "/$")
  list(SORT files)
  layout_files(expected_files ${${components}})
  expect_files(${archive} files expected_files)
endforeach()

set(unpacked ${OUT}/unpacked)
file(MAKE_DIRECTORY ${unpacked})
foreach(archive IN LISTS archives)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${OUT}/${archive}
                  WORKING_DIRECTORY ${unpacked} RESULT_VARIABLE result)
  nfcinit_expect("cannot unpack ${archive}" result EQUAL 0)
endforeach()

file(GLOB_RECURSE images ${unpacked}/devtools/*.exe ${unpacked}/devtools/*.dll)
foreach(image IN LISTS images)
  execute_process(COMMAND ${OBJDUMP} -h ${image} OUTPUT_VARIABLE sections RESULT_VARIABLE result)
  file(SIZE ${image} size)
  nfcinit_expect("${OBJDUMP} cannot read ${image}" result EQUAL 0)
  nfcinit_expect("${image} (${size} bytes) is not stripped: it has debug sections"
                 NOT sections MATCHES "[.]debug_")
endforeach()

nfcinit_report("archives in ${OUT}"
               "cpack wrote ${written} with the expected files, unpacked into ${unpacked}")
