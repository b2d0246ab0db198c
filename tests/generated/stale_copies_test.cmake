# cmake/GeneratedCopies.cmake must fail a tree whose copies are stale,
# naming each file and what is wrong with it, and its update must make the
# tree pass again (cmake -P).  The tree is a copy of the sources with the
# faults below planted; each changes a fact or a copy of one.
#   -DROOT=<source tree> -DCHECK=cmake/GeneratedCopies.cmake
#   -DDOC_TABLES=<nfcinit_doc_tables> -DWORK=<dir>
cmake_minimum_required(VERSION 3.25)
include(${CHECK})

# The version's minor line, whatever the release: a changed fact.
file(STRINGS ${ROOT}/include/nfcinit.h minor_line REGEX "^#define NFCINIT_VERSION_MINOR [0-9]+$")

# file | text in it | planted in its place | what the check must say (a regex)
set(faults
  # (One line names every stale block of a file: the 32-bit and the 64-bit
  # names of nfcinit_loader.h both hold the ordinals planted here.)
  "include/nfcinit_loader.h|NFCINIT_DSL_REQ_ORDINAL 4|NFCINIT_DSL_REQ_ORDINAL 5|include/nfcinit_loader.h: the generated lines of x64-names-c, names-c are stale"
  "include/nfcinit_loader.h|NFCINIT_WUP_REQ_ORDINAL 5|NFCINIT_WUP_REQ_ORDINAL 4|include/nfcinit_loader.h: the generated lines of x64-names-c, names-c are stale"
  "include/nfcinit_loader.h|NFCINIT_BRIDGE_ERROR_ORDINAL 7|NFCINIT_BRIDGE_ERROR_ORDINAL 8|include/nfcinit_loader.h: the generated lines of x64-names-c, names-c are stale"
  "bindings/dotnet/NativeMethods.cs|\"?RLS_REQ@@YGHHEE@Z\"|\"?RLS_REQ@@YGHHE@Z\"|NativeMethods.cs: the generated lines of exports-csharp, x64-exports-csharp are stale"
  "bindings/dotnet/NativeMethods.cs|\"?Target@@YAHHPEAE@Z\"|\"?Target@@YAHHPAE@Z\"|NativeMethods.cs: the generated lines of exports-csharp, x64-exports-csharp are stale"
  "bindings/python/src/nfcinit/_native.py|# generated:end exports-python|# the end|_native.py: no generated:end exports-python after its generated:begin line"
  "docs/binding.md|with the names of the|with the names (`?DSL_REQ@@YGHH@Z`) of the|docs/binding.md: spells [?]DSL_REQ@@YGHH@Z outside its generated lines"
  "docs/binding.md|by the names of the 64-bit table|by the names (`?WUP_REQ@@YAHH@Z`) of the 64-bit table|docs/binding.md: spells [?]WUP_REQ@@YAHH@Z outside its generated lines"
  "docs/simulated-module.md|(0 to 60000)|(0 to 6000)|docs/simulated-module.md: the generated lines of settings-markdown are stale"
  # A fact changed: the version, written once, is then stale in every copy.
  "include/nfcinit.h|${minor_line}|#define NFCINIT_VERSION_MINOR 97|bindings/python/pyproject.toml: the generated lines of version-toml are stale"
  "include/nfcinit.h|||nfcinit/__init__.py: the generated lines of version-python are stale"
  "include/nfcinit.h|||dotnet/Nfcinit.csproj: the generated lines of version-msbuild are stale")

# The tree: the facts and every file with generated lines.
file(REMOVE_RECURSE ${WORK})
set(copied cmake/Version.cmake include/nfcinit.h include/antinterface.h src/nfcinit.def
           src/antinterface.def bridge/nfcinit64.def)
foreach(entry IN LISTS NFCINIT_GENERATED_FILES)
  string(REGEX REPLACE ":.*" "" file "${entry}")
  list(APPEND copied ${file})
endforeach()
foreach(file IN LISTS copied)
  get_filename_component(folder ${WORK}/${file} DIRECTORY)
  file(COPY ${ROOT}/${file} DESTINATION ${folder})
endforeach()

function(run_check mode out_var result_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -DMODE=${mode} -DDOC_TABLES=${DOC_TABLES}
                          -P ${CHECK}
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE result)
  string(REGEX REPLACE "[ \n]+" " " out "${out}")
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${result_var} ${result} PARENT_SCOPE)
endfunction()

run_check(check out result)
nfcinit_expect("the copy of the tree fails the check before any fault is planted: ${out}"
               result EQUAL 0)

set(expected_messages)
foreach(fault IN LISTS faults)
  string(REPLACE "|" ";" fault "${fault}")
  list(GET fault 0 file)
  list(GET fault 1 text)
  list(GET fault 2 planted)
  list(GET fault 3 message)
  list(APPEND expected_messages "${message}")
  if(text STREQUAL "")
    continue()
  endif()
  file(READ ${WORK}/${file} contents)
  string(FIND "${contents}" "${text}" at)
  nfcinit_expect("${file} holds no '${text}' to plant a fault in" NOT at EQUAL -1)
  string(REPLACE "${text}" "${planted}" contents "${contents}")
  file(WRITE ${WORK}/${file} "${contents}")
endforeach()

run_check(check out result)
nfcinit_expect("the check passed a tree with stale copies" NOT result EQUAL 0)
nfcinit_expect("the check's failure does not name the update command: ${out}"
               out MATCHES "run ${NFCINIT_UPDATE_COMMAND}")
foreach(message IN LISTS expected_messages)
  nfcinit_expect("the check did not say '${message}': ${out}" out MATCHES "${message}")
endforeach()

# The update rewrites generated lines; a lost end line or a name spelled
# by hand (32-bit or 64-bit) is for a person to mend, here by taking the
# committed file.
foreach(file bindings/python/src/nfcinit/_native.py docs/binding.md)
  file(COPY_FILE ${ROOT}/${file} ${WORK}/${file})
endforeach()
run_check(update out result)
nfcinit_expect("the update failed: ${out}" result EQUAL 0)
run_check(check out result)
nfcinit_expect("the check fails the tree its update wrote: ${out}" result EQUAL 0)
file(READ ${WORK}/bindings/python/pyproject.toml contents)
nfcinit_read_version(${WORK}/include/nfcinit.h planted_version)
nfcinit_expect("the update did not carry the version ${planted_version} into pyproject.toml"
               contents MATCHES "\nversion = \"${planted_version}\"\n")
foreach(file include/nfcinit_loader.h bindings/dotnet/NativeMethods.cs docs/simulated-module.md)
  file(READ ${ROOT}/${file} original)
  file(READ ${WORK}/${file} updated)
  nfcinit_expect("the update did not write ${file} as committed" original STREQUAL updated)
endforeach()

nfcinit_report("cmake/GeneratedCopies.cmake misses stale copies"
               "the check named every planted fault, and its update repaired them")
