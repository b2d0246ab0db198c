# The last step of cpack (CPACK_POST_BUILD_SCRIPTS, cmake/Packaging.cmake):
# the release folder as it is published, the same bytes from every build of
# one commit (docs/building.md, "A reproducible release").
#   - Each zip cpack wrote is rewritten by packaging/release_zip.py: members
#     in name order, dated the commit's time, with fixed modes and no owner.
#   - The build's own packages of this version (the bindings' .nupkg and
#     wheels, cmake/BindingPackages.cmake) join them when cpack writes
#     elsewhere (cpack -B).
#   - SHA256SUMS lists every file of this version in the folder, by name,
#     in the form sha256sum -c reads.  A step that adds a file to the
#     release comes before this one.
# The time is SOURCE_DATE_EPOCH when set, else the commit's own
# (git log -1 --format=%ct); outside a git checkout it must be set.

# On a failure nothing is left that looks like a release: cpack would copy
# its zips as they are, beside the last SHA256SUMS.
function(release_failed)
  file(REMOVE ${CPACK_PACKAGE_FILES} ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS)
  string(JOIN "" text ${ARGV})
  message(FATAL_ERROR "${text}")
endfunction()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_program(git git)
  set(result 1)
  if(git)
    execute_process(COMMAND ${git} -C ${CPACK_NFCINIT_SOURCE_DIR} log -1 --format=%ct
                    RESULT_VARIABLE result OUTPUT_VARIABLE epoch ERROR_VARIABLE error
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT result EQUAL 0)
    release_failed("The release's time is its commit's, and ${CPACK_NFCINIT_SOURCE_DIR} is "
      "not a git checkout (${error}): set SOURCE_DATE_EPOCH to the commit's time, which "
      "git log -1 --format=%ct shows in a checkout of it.")
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  release_failed("SOURCE_DATE_EPOCH is \"${epoch}\", not a count of seconds since 1970")
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "[.]zip$")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                            ${CPACK_NFCINIT_PYTHON}
                            ${CPACK_NFCINIT_SOURCE_DIR}/packaging/release_zip.py ${package}
                    RESULT_VARIABLE result ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
      release_failed("could not rewrite ${package}: ${error}")
    endif()
  endif()
endforeach()

# cpack copies its packages into the release folder after this step: each
# is summed where it was written.  Files of the release that another step
# put in the folder (those with this version in their names) join them.
set(folder ${CPACK_PACKAGE_DIRECTORY})
string(REPLACE "." "[.]" version "${CPACK_PACKAGE_VERSION}")
function(release_files_in folder out)
  file(GLOB names LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
  list(FILTER names INCLUDE REGEX "[-.]${version}[-.]")
  set(${out} ${names} PARENT_SCOPE)
endfunction()
file(REAL_PATH ${folder} release_folder)
file(REAL_PATH ${CPACK_NFCINIT_BUILD_PACKAGES} build_folder)
if(NOT release_folder STREQUAL build_folder)
  release_files_in(${build_folder} built)
  foreach(name IN LISTS built)
    file(COPY_FILE ${build_folder}/${name} ${folder}/${name})
  endforeach()
endif()
release_files_in(${folder} names)
foreach(name IN LISTS names)
  set(path_of_${name} ${folder}/${name})
endforeach()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${package} NAME)
  list(APPEND names ${name})
  set(path_of_${name} ${package})
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(sums)
foreach(name IN LISTS names)
  file(SHA256 ${path_of_${name}} hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE ${folder}/SHA256SUMS.partial "${sums}")
file(RENAME ${folder}/SHA256SUMS.partial ${folder}/SHA256SUMS)
list(JOIN names ", " names)
message(STATUS "SHA256SUMS: ${names}, dated ${epoch}")
