# cmake/CheckNamesAgainstDef.cmake must pass a file that shows every export
# as the .def gives it, and fail, naming the fault, a file with a wrong
# ordinal, a wrong decoration, an export left out or a decorated name of
# neither .def; and with an ORDINAL_FORM, a header whose #defines give a
# wrong ordinal.  The files are written here from the .def files
# themselves, so no name is typed twice (cmake -P).
#   -DDEF=src/nfcinit.def -DIMPORTS_DEF=src/antinterface.def
#   -DCHECK=cmake/CheckNamesAgainstDef.cmake -DWORK=<dir>
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ExportsDef.cmake)
nfcinit_read_exports_def(${DEF} names ordinals)
nfcinit_read_exports_def(${IMPORTS_DEF} imports unused)
list(GET imports 0 first_import)
list(GET names 1 second)
list(GET ordinals 1 second_ordinal)

# The export table as a doc would show it, one row per export; a
# GetProcAddress line without an ordinal; a binding's {"name", ordinal};
# an import of the DLL; and the EXTRA line, if any.
function(write_doc path)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "WRONG_ORDINAL;WRONG_NAME;LEAVE_OUT;EXTRA" "")
  set(text "| Ordinal | Exported name |\n|---|---|\n")
  foreach(name ordinal IN ZIP_LISTS names ordinals)
    if(name STREQUAL arg_LEAVE_OUT)
      continue()
    endif()
    if(name STREQUAL arg_WRONG_ORDINAL)
      math(EXPR ordinal "${ordinal} + 1")
    endif()
    if(name STREQUAL arg_WRONG_NAME)
      string(REGEX REPLACE "@Z$" "H@Z" name "${name}")
    endif()
    string(APPEND text "| ${ordinal} | `${name}` |\n")
  endforeach()
  list(GET names 0 first)
  string(APPEND text "\n    f = GetProcAddress(dll, \"${first}\");\n    {\"${first}\", 1},\n")
  string(APPEND text "\nnfcinit.dll imports `${first_import}`.\n${arg_EXTRA}\n")
  file(WRITE ${path} "${text}")
endfunction()

# The loader header's form: name and ordinal on #define lines of their own.
set(header_form "#define <OPERATION_UPPER>_EXPORT \"<NAME>\"\n#define <OPERATION_UPPER>_ORDINAL <ORDINAL>\n")
function(write_header path)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "WRONG_ORDINAL" "")
  set(text "")
  foreach(name ordinal IN ZIP_LISTS names ordinals)
    if(name STREQUAL arg_WRONG_ORDINAL)
      math(EXPR ordinal "${ordinal} + 1")
    endif()
    string(REGEX REPLACE "^[?]([A-Za-z_]+)@@.*" "\\1" operation "${name}")
    string(TOUPPER ${operation} operation)
    string(APPEND text "#define ${operation}_EXPORT \"${name}\"\n#define ${operation}_ORDINAL ${ordinal}\n")
  endforeach()
  file(WRITE ${path} "${text}")
endfunction()

# Runs the check on path (the rest are more -D options for it); an empty
# expected_output means it must pass.
function(expect path expected_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DDEF=${DEF} -DIMPORTS_DEF=${IMPORTS_DEF}
                          -DFILES=${path} ${ARGN} -P ${CHECK}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  if(expected_output STREQUAL "")
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "the check failed a file that agrees with ${DEF}:\n${out}")
    endif()
  elseif(status EQUAL 0 OR NOT flat MATCHES "${expected_output}")
    message(FATAL_ERROR "the check did not fail ${path} with '${expected_output}':\n${out}")
  endif()
endfunction()

file(MAKE_DIRECTORY ${WORK})
write_doc(${WORK}/agrees.md)
expect(${WORK}/agrees.md "")
write_doc(${WORK}/wrong_ordinal.md WRONG_ORDINAL ${second})
math(EXPR shown "${second_ordinal} + 1")
string(REGEX REPLACE "([?$])" "\\\\\\1" pattern "${second}")
expect(${WORK}/wrong_ordinal.md "wrong_ordinal.md:4: ${pattern} is at ordinal ${second_ordinal} in .*, not ${shown}")
write_doc(${WORK}/wrong_name.md WRONG_NAME ${second})
expect(${WORK}/wrong_name.md "wrong_name.md:4: .* is not ${pattern}")
write_doc(${WORK}/left_out.md LEAVE_OUT ${second})
expect(${WORK}/left_out.md "left_out.md: lacks ${pattern}")
string(REGEX REPLACE "^[?]([A-Za-z_]+)@@" "?\\1_EX@@" unknown "${second}")
string(REGEX REPLACE "([?$])" "\\\\\\1" unknown_pattern "${unknown}")
write_doc(${WORK}/unknown.md EXTRA "See also `${unknown}`.")
expect(${WORK}/unknown.md "unknown.md:[0-9]+: ${unknown_pattern} is not a name of ")

write_header(${WORK}/agrees.h)
expect(${WORK}/agrees.h "" "-DORDINAL_FORM=${header_form}")
write_header(${WORK}/wrong_ordinal.h WRONG_ORDINAL ${second})
expect(${WORK}/wrong_ordinal.h "wrong_ordinal.h: .* is missing: ${pattern} is at ordinal ${second_ordinal}"
       "-DORDINAL_FORM=${header_form}")
