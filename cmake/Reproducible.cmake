# Two builds of one commit ship the same bytes, whatever folder, user,
# time or number of jobs each ran with (docs/building.md, "A reproducible
# release").  Included by each Windows tree, for every image it links:
#   - wherever the compiler or lld-link writes a path down (__FILE__, the
#     debug information, the object names in a PDB), the source tree is
#     C:/nfcinit and this build tree C:/nfcinit/build;
#   - clang-cl leaves its command line, full of this machine's paths, out
#     of the debug information (clang 15 and later; clang 14 cannot);
#   - clang before 20 names an anonymous namespace, in the PDB, by a hash
#     of the full path of the file it compiles, which no map reaches: the
#     clang-cl images' sources keep their types out of one;
#   - MinGW's ld writes no time stamp (nor do objcopy and strip after it,
#     cmake/StripDebug.cmake).  lld-link's /Brepro, which puts a hash of
#     the image in its place, is set with the other flags of the clang-cl
#     images (cmake/CrtFree.cmake), as is nfcinit_build_tree_def below.
# The archives take their times from the commit (cmake/ReleaseFiles.cmake).
include_guard(GLOBAL)

set(NFCINIT_SOURCE_TREE_SEEN_AS C:/nfcinit)
set(NFCINIT_BUILD_TREE_SEEN_AS C:/nfcinit/build)
# The build tree is often inside the source tree: its map comes last, and
# GCC and clang both try the last matching map first.
set(path_maps -ffile-prefix-map=${PROJECT_SOURCE_DIR}=${NFCINIT_SOURCE_TREE_SEEN_AS}
              -ffile-prefix-map=${PROJECT_BINARY_DIR}=${NFCINIT_BUILD_TREE_SEEN_AS})
if(NFCINIT_TREE MATCHES "^msvc")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15)
    message(WARNING "clang-cl ${CMAKE_CXX_COMPILER_VERSION} writes its command line, with "
      "this machine's paths, into the PDBs, and with them into the DLLs' debug records: "
      "a build in another folder gives other bytes.  The release is built with clang-cl 19 "
      "(Debian: clang-tools-19).")
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(TRANSFORM path_maps PREPEND /clang:)
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${path_maps}>"
      $<$<COMPILE_LANGUAGE:C,CXX>:/clang:-ffile-compilation-dir=${NFCINIT_BUILD_TREE_SEEN_AS}>
      $<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<VERSION_GREATER_EQUAL:${CMAKE_CXX_COMPILER_VERSION},15>>:-gno-codeview-command-line>)
  endif()
  # Object files are named relative to the build tree; lld-link names them
  # in the PDB as if it were C:/nfcinit/build.
  if(CMAKE_LINKER MATCHES "lld-link")
    add_link_options(/PDBSOURCEPATH:${NFCINIT_BUILD_TREE_SEEN_AS})
  endif()
else()
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${path_maps}>")
  add_link_options(-Wl,--no-insert-timestamp)
endif()
unset(path_maps)

#   nfcinit_build_tree_def(<target>)
#     Links <target> with a copy of its .def inside the build tree.
#     lld-link writes its command line into the PDB, and CMake names a .def
#     in the build tree by its path relative to the build tree, one anywhere
#     else by its full path.  Call it once the target has all its sources
#     (nfcinit_crt_free defers it to the end of the folder).
function(nfcinit_build_tree_def target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(result)
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR ${source_dir})
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE in_build_tree)
    if(source MATCHES "[.]def$" AND NOT in_build_tree)
      get_filename_component(name ${path} NAME)
      set(copy ${binary_dir}/${target}-def/${name})
      configure_file(${path} ${copy} COPYONLY)
      set(source ${copy})
    endif()
    list(APPEND result "${source}")
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES "${result}")
endfunction()
