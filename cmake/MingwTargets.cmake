# Helpers for the windows build: programs and DLLs built with the MinGW
# cross compiler, and tests that run them under Wine.
#
# In the windows build CMake's own C++ compiler is clang-cl for the CRT-free
# i686-pc-windows-msvc target (see i686-windows-msvc.cmake); it builds
# nfcinit.dll and nothing else can use a C runtime there.  Anything that
# needs one (std::string, printf, threads) is built with these functions,
# through custom commands, by i686-w64-mingw32-g++ with -static, so the
# result needs no MinGW DLL at run time.  Included by the top-level
# CMakeLists.txt when WIN32 and NFCINIT_DEVTOOLS (after enable_testing), so
# every directory can use it; a directory joins the windows build by an
# add_subdirectory in that block.  Flags: -std=c++17 -O2 -Wall -Wextra -static.
#
# Windows loads a DLL from the exe's own folder first, so each set of
# programs that needs its own ANTINTERFACE.DLL gets a folder of its own
# (the scripted fake of tests/wine lives in build/windows/tests/wine/bin).
#
#   nfcinit_add_mingw_executable(<target>
#       SOURCES <file>...                 .cpp or .S (g++ compiles .c as C++);
#                                         relative to the current source dir
#       [OUTPUT_NAME <name>]              default <target>; ".exe" is added
#       [OUTPUT_DIRECTORY <dir>]          default the current binary dir
#       [INCLUDE_DIRECTORIES <dir>...]    include/ is always on the path
#       [COMPILE_DEFINITIONS <def>...]
#       [COMPILE_OPTIONS <opt>...]
#       [LINK_OPTIONS <opt>...]
#       [DEPENDS <target-or-file>...])    built first (e.g. a DLL it loads)
#     Adds custom target <target> (part of ALL) and sets its property
#     MINGW_FILE to the full path of the .exe.
#
#   nfcinit_add_mingw_dll(<target> DEF <file.def> SOURCES <file>... ...)
#     Same options; links with -shared and the given .def (which names the
#     exports; no __declspec(dllexport) needed) and writes <name>.dll.
#     Note that g++ decorates C++ names the Itanium way: to export an
#     MSVC-decorated name, define the function extern "C" and alias it in the
#     .def, e.g. "?Ant_Send@@YGHHIPAEH@Z=Ant_Send@16 @1" for an
#     extern "C" __stdcall Ant_Send of 16 bytes of arguments.
#
#   nfcinit_copy_files(<target> DESTINATION <dir> FILES <file>...
#                      [DEPENDS <target>...])
#     Custom target (part of ALL) that copies files, e.g.
#     $<TARGET_FILE:nfcinit>, into <dir>: Windows finds a DLL beside the exe.
#
#   nfcinit_add_wine_test(<name> COMMAND <exe> [<arg>...]
#                         [WORKING_DIRECTORY <dir>])
#     A CTest test that runs <exe> under Wine in the build's own prefix
#     (${NFCINIT_WINEPREFIX}, created once by the fixture below, whose
#     server is stopped with wineserver -k after the last test) with a quiet
#     environment.  <exe> may be a target of nfcinit_add_mingw_executable,
#     a CMake executable target, or a path.  Exit code 0 passes (Wine
#     passes only the low 8 bits of the code on).
#
# Example (a host program beside nfcinit.dll and a stand-in ANTINTERFACE.DLL):
#   nfcinit_add_mingw_dll(my_antenna OUTPUT_NAME ANTINTERFACE DEF antenna.def
#                         SOURCES antenna.cpp OUTPUT_DIRECTORY ${dir})
#   nfcinit_copy_files(my_nfcinit DESTINATION ${dir} FILES $<TARGET_FILE:nfcinit>
#                      DEPENDS nfcinit)
#   nfcinit_add_mingw_executable(my_host SOURCES host.cpp OUTPUT_DIRECTORY ${dir}
#                                DEPENDS my_antenna my_nfcinit)
#   nfcinit_add_wine_test(my_host_runs COMMAND my_host --check)
include_guard(GLOBAL)

# Only NFCINIT_DEVTOOLS needs these; nfcinit.dll itself does not.
set(_nfcinit_missing)
foreach(tool MINGW_CXX:i686-w64-mingw32-g++ MINGW_OBJDUMP:i686-w64-mingw32-objdump WINE:wine
             WINESERVER:wineserver WINEBOOT:wineboot)
  string(REPLACE ":" ";" tool ${tool})
  list(GET tool 0 variable)
  list(GET tool 1 program)
  find_program(NFCINIT_${variable} ${program})
  if(NOT NFCINIT_${variable})
    list(APPEND _nfcinit_missing ${program})
  endif()
endforeach()
if(_nfcinit_missing)
  list(JOIN _nfcinit_missing ", " _nfcinit_missing)
  message(FATAL_ERROR
    "NFCINIT_DEVTOOLS (the development tools and the Wine tests) needs ${_nfcinit_missing}, "
    "which were not found.  Install them (as root: scripts/install-deps, or apt-get install "
    "g++-mingw-w64-i686 wine wine32:i386 after dpkg --add-architecture i386), or configure "
    "with -DNFCINIT_DEVTOOLS=OFF (preset windows-dll) to build nfcinit.dll alone.")
endif()
unset(_nfcinit_missing)

set(NFCINIT_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH
    "Wine prefix of the windows tests (created by the first test run)")
set(NFCINIT_WINE_ENVIRONMENT
    WINEPREFIX=${NFCINIT_WINEPREFIX}
    WINEARCH=win32
    WINEDEBUG=-all
    # Keeps a fresh prefix from stalling on the Mono and Gecko installers.
    "WINEDLLOVERRIDES=mscoree,mshtml="
    DISPLAY=)
set(NFCINIT_MINGW_FLAGS -std=c++17 -O2 -Wall -Wextra -static)

function(_nfcinit_mingw_build target kind)
  cmake_parse_arguments(PARSE_ARGV 2 arg ""
    "OUTPUT_NAME;OUTPUT_DIRECTORY;DEF"
    "SOURCES;INCLUDE_DIRECTORIES;COMPILE_DEFINITIONS;COMPILE_OPTIONS;LINK_OPTIONS;DEPENDS")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "${target}: SOURCES is required")
  endif()
  if(NOT arg_OUTPUT_NAME)
    set(arg_OUTPUT_NAME ${target})
  endif()
  if(NOT arg_OUTPUT_DIRECTORY)
    set(arg_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(flags ${NFCINIT_MINGW_FLAGS} ${arg_COMPILE_OPTIONS} -I${PROJECT_SOURCE_DIR}/include)
  foreach(dir IN LISTS arg_INCLUDE_DIRECTORIES)
    get_filename_component(dir ${dir} ABSOLUTE)
    list(APPEND flags -I${dir})
  endforeach()
  foreach(definition IN LISTS arg_COMPILE_DEFINITIONS)
    list(APPEND flags -D${definition})
  endforeach()

  # One object per source, so that header changes rebuild through depfiles.
  set(objects)
  set(object_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.mingw)
  foreach(source IN LISTS arg_SOURCES)
    get_filename_component(source ${source} ABSOLUTE)
    get_filename_component(stem ${source} NAME)
    set(object ${object_dir}/${stem}.o)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${object_dir}
      COMMAND ${NFCINIT_MINGW_CXX} ${flags} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "MinGW: compiling ${stem} for ${target}"
      COMMAND_EXPAND_LISTS VERBATIM)
    list(APPEND objects ${object})
  endforeach()

  set(link_inputs ${objects})
  if(kind STREQUAL "dll")
    if(NOT arg_DEF)
      message(FATAL_ERROR "${target}: a DLL needs DEF <file.def>")
    endif()
    get_filename_component(def ${arg_DEF} ABSOLUTE)
    set(output ${arg_OUTPUT_DIRECTORY}/${arg_OUTPUT_NAME}.dll)
    set(link_flags -shared ${def})
    list(APPEND link_inputs ${def})
  else()
    set(output ${arg_OUTPUT_DIRECTORY}/${arg_OUTPUT_NAME}.exe)
    set(link_flags)
  endif()

  set(depends)
  set(target_depends)
  foreach(dependency IN LISTS arg_DEPENDS)
    if(TARGET ${dependency})
      list(APPEND target_depends ${dependency})
    else()
      list(APPEND depends ${dependency})
    endif()
  endforeach()

  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_OUTPUT_DIRECTORY}
    COMMAND ${NFCINIT_MINGW_CXX} ${NFCINIT_MINGW_FLAGS} ${link_flags} ${objects}
            ${arg_LINK_OPTIONS} -o ${output}
    DEPENDS ${link_inputs} ${depends}
    COMMENT "MinGW: linking ${arg_OUTPUT_NAME}"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
  if(target_depends)
    add_dependencies(${target} ${target_depends})
  endif()
  set_target_properties(${target} PROPERTIES MINGW_FILE ${output})
endfunction()

function(nfcinit_add_mingw_executable target)
  _nfcinit_mingw_build(${target} exe ${ARGN})
endfunction()

function(nfcinit_add_mingw_dll target)
  _nfcinit_mingw_build(${target} dll ${ARGN})
endfunction()

function(nfcinit_copy_files target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESTINATION" "FILES;DEPENDS")
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_DESTINATION}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${arg_FILES} ${arg_DESTINATION}
    COMMENT "Copying into ${arg_DESTINATION}"
    COMMAND_EXPAND_LISTS VERBATIM)
  if(arg_DEPENDS)
    add_dependencies(${target} ${arg_DEPENDS})
  endif()
endfunction()

# The prefix is made once, before any test runs: parallel first runs in one
# fresh prefix race each other.  Stopping goes through this prefix's own
# wineserver, so no other Wine session is touched.
if(NOT TEST nfcinit_wine_start)
  foreach(action start stop)
    add_test(NAME nfcinit_wine_${action}
      COMMAND ${CMAKE_COMMAND} -DACTION=${action} -DWINEBOOT=${NFCINIT_WINEBOOT}
              -DWINESERVER=${NFCINIT_WINESERVER} -DPREFIX=${NFCINIT_WINEPREFIX}
              -P ${CMAKE_CURRENT_LIST_DIR}/WinePrefix.cmake)
    set_tests_properties(nfcinit_wine_${action} PROPERTIES
      ENVIRONMENT "${NFCINIT_WINE_ENVIRONMENT}" TIMEOUT 120)
  endforeach()
  set_tests_properties(nfcinit_wine_start PROPERTIES FIXTURES_SETUP nfcinit_wine)
  set_tests_properties(nfcinit_wine_stop PROPERTIES FIXTURES_CLEANUP nfcinit_wine)
endif()

function(nfcinit_add_wine_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "WORKING_DIRECTORY" "COMMAND")
  list(POP_FRONT arg_COMMAND program)
  if(TARGET ${program})
    get_target_property(mingw_file ${program} MINGW_FILE)
    if(mingw_file)
      set(program ${mingw_file})
    else()
      set(program $<TARGET_FILE:${program}>)
    endif()
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${NFCINIT_WINE} ${program} ${arg_COMMAND}
           WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED nfcinit_wine ENVIRONMENT "${NFCINIT_WINE_ENVIRONMENT}" TIMEOUT 60)
endfunction()
