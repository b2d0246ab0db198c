# The committed copies of facts that are written once elsewhere:
#
#   the version         include/nfcinit.h (NFCINIT_VERSION_MAJOR/MINOR/PATCH)
#   the export names    src/nfcinit.def, with the declarations of include/nfcinit.h;
#   and ordinals        for 64-bit hosts bridge/nfcinit64.def
#   the import names    src/antinterface.def, with include/antinterface.h
#   the settings and    the simulated module's own tables (sim/settings.h,
#   status codes        protocol/status_codes.h), as nfcinit_doc_tables prints them
#   the commands        protocol/commands.cpp, for the Wireshark dissector
#   NFCINIT_ANTENNA     include/nfcinit_loader.h (NFCINIT_ANTENNA_VARIABLE), for
#                       the bindings
#
# Each copy lies in a file between two marker lines, in whatever comment the
# file's language has:
#
#   <comment> generated:begin BLOCK <anything, e.g. where it comes from>
#   ...lines written here, never by hand...
#   <comment> generated:end BLOCK
#
# BLOCK names what goes between them: _nfcinit_block_BLOCK below writes
# them (with _ for -).
# Outside its blocks, no file spells a decorated export or import name: it
# uses the names a block defines.
#
# As a script (cmake -P):
#   -DMODE=check   fails, naming each file whose generated lines are stale
#   -DMODE=update  rewrites those lines (the update-generated target)
#   -DROOT=<tree>  where the facts and the copies are (the source tree)
#   -DDOC_TABLES=<nfcinit_doc_tables>  the program that prints the tables
#
# Included, for the build:
#   nfcinit_generate_file(<file> <output>)
#     Writes <file> of the source tree, its generated lines made anew, to
#     <output> (only when that changes it).  For files whose blocks need
#     nothing but the headers and the .def files (the version files).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/ExportsDef.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Version.cmake)
set(_NFCINIT_GENERATED_COPIES_FILE ${CMAKE_CURRENT_LIST_FILE})

# Each file with generated lines, and its blocks in their order.
set(NFCINIT_GENERATED_FILES
  "include/nfcinit_loader.h:x64-names-c,names-c"
  "bindings/python/pyproject.toml:version-toml"
  "bindings/python/src/nfcinit/__init__.py:version-python"
  "bindings/python/src/nfcinit/_native.py:exports-python,x64-exports-python,antenna-variable-python"
  "bindings/dotnet/AntennaFile.cs:antenna-variable-csharp"
  "bindings/dotnet/Nfcinit.csproj:version-msbuild"
  "bindings/dotnet/NativeMethods.cs:exports-csharp,x64-exports-csharp"
  "bindings/pascal/Nfcinit.pas:antenna-variable-pascal,x64-exports-pascal,exports-pascal"
  "docs/binding.md:exports-markdown,x64-exports-markdown,exports-vb,imports-markdown"
  "docs/simulated-module.md:settings-markdown,status-markdown"
  "devtools/wireshark/nfcinit.lua:commands-lua,status-lua"
  "cli/check/check_bridge.cpp:x64-exports-cpp")
set(NFCINIT_UPDATE_COMMAND "cmake --build --preset native --target update-generated")

set(_nfcinit_decorated_name "\\?[A-Za-z_][A-Za-z0-9_]*@@[A-Za-z0-9_@$?]*")

# The declarations "NFCINIT_CALL Name(parameters);" of header, by name:
# <prefix>_<Name> is set to the parameter list, on one line.
function(_nfcinit_read_declarations header prefix)
  file(READ ${header} text)
  string(REGEX MATCHALL "NFCINIT_CALL +[A-Za-z_][A-Za-z0-9_]* *\\([^)]*\\)" found "${text}")
  foreach(declaration IN LISTS found)
    string(REGEX REPLACE "[ \t\r\n]+" " " declaration "${declaration}")
    string(REGEX MATCH "^NFCINIT_CALL ([A-Za-z0-9_]+) ?\\((.*)\\)$" unused "${declaration}")
    set(${prefix}_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  endforeach()
endfunction()

# The facts, read from root into the caller's scope: version, the exports
# (export_names, export_ordinals, export_operations, export_parameters_<op>),
# the imports (import_names, import_operations, import_parameters_<op>), and
# nfcinit64.dll's exports: its operations (x64_names, x64_ordinals,
# x64_operations) and its C functions (x64_c_names, x64_c_ordinals).
macro(_nfcinit_read_facts root)
  nfcinit_read_version(${root}/include/nfcinit.h version)
  nfcinit_read_exports_def(${root}/src/nfcinit.def export_names export_ordinals)
  nfcinit_export_operations(${root}/src/nfcinit.def "${export_names}" export_operations)
  nfcinit_read_exports_def(${root}/src/antinterface.def import_names unused_ordinals)
  nfcinit_export_operations(${root}/src/antinterface.def "${import_names}" import_operations)
  nfcinit_read_exports_def(${root}/bridge/nfcinit64.def _names _ordinals)
  set(x64_names)
  set(x64_ordinals)
  set(x64_c_names)
  set(x64_c_ordinals)
  foreach(_name _ordinal IN ZIP_LISTS _names _ordinals)
    if(_name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      list(APPEND x64_c_names ${_name})
      list(APPEND x64_c_ordinals ${_ordinal})
    else()
      list(APPEND x64_names ${_name})
      list(APPEND x64_ordinals ${_ordinal})
    endif()
  endforeach()
  nfcinit_export_operations(${root}/bridge/nfcinit64.def "${x64_names}" x64_operations)
  if(NOT x64_operations STREQUAL export_operations OR NOT x64_ordinals STREQUAL export_ordinals)
    message(FATAL_ERROR "bridge/nfcinit64.def must export the operations of src/nfcinit.def, "
                        "in its order and at its ordinals")
  endif()
  file(STRINGS ${root}/include/nfcinit_loader.h _antenna
       REGEX "^#define NFCINIT_ANTENNA_VARIABLE \"[A-Z_]+\"$")
  if(NOT _antenna MATCHES "\"([A-Z_]+)\"$")
    message(FATAL_ERROR "include/nfcinit_loader.h defines no NFCINIT_ANTENNA_VARIABLE")
  endif()
  set(antenna_variable ${CMAKE_MATCH_1})
  _nfcinit_read_declarations(${root}/include/nfcinit.h export_parameters)
  _nfcinit_read_declarations(${root}/include/antinterface.h import_parameters)
  foreach(_operation IN LISTS export_operations)
    if(NOT DEFINED export_parameters_${_operation})
      message(FATAL_ERROR "src/nfcinit.def exports ${_operation}, which include/nfcinit.h "
                          "does not declare as NFCINIT_CALL ${_operation}(...)")
    endif()
  endforeach()
  foreach(_operation IN LISTS import_operations)
    if(NOT DEFINED import_parameters_${_operation})
      message(FATAL_ERROR "src/antinterface.def names ${_operation}, which "
                          "include/antinterface.h does not declare as NFCINIT_CALL ${_operation}(...)")
    endif()
  endforeach()
endmacro()

# DEP_REQ -> DepReq, Find_Target -> FindTarget: the C# and VB spelling.
function(_nfcinit_pascal_case name out_var)
  string(REPLACE "_" ";" parts "${name}")
  set(result "")
  foreach(part IN LISTS parts)
    string(SUBSTRING "${part}" 0 1 first)
    string(SUBSTRING "${part}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(TOLOWER "${rest}" rest)
    string(APPEND result "${first}${rest}")
  endforeach()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

# Bytes a standard-call function takes from the stack: four for each of
# these parameters (a byte is passed in a whole slot).
function(_nfcinit_argument_bytes parameters out_var)
  set(bytes 0)
  string(REPLACE "," ";" parameters "${parameters}")
  foreach(parameter IN LISTS parameters)
    string(STRIP "${parameter}" parameter)
    if(NOT parameter MATCHES "^(int|unsigned int|unsigned char|unsigned char\\*) [a-z_0-9]+$")
      message(FATAL_ERROR "cannot tell the stack size of the parameter '${parameter}'")
    endif()
    math(EXPR bytes "${bytes} + 4")
  endforeach()
  set(${out_var} ${bytes} PARENT_SCOPE)
endfunction()

# The blocks: each sets out_var to its lines, every one ending in "\n".

function(_nfcinit_block_version_toml out_var)
  set(${out_var} "version = \"${version}\"\n" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_version_python out_var)
  set(${out_var} "__version__ = \"${version}\"\n" PARENT_SCOPE)
endfunction()

# The variable that names the module's own ANTINTERFACE.DLL.
function(_nfcinit_block_antenna_variable_python out_var)
  set(${out_var} "ANTENNA_VARIABLE = \"${antenna_variable}\"\n" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_antenna_variable_csharp out_var)
  set(${out_var} "        public const string Variable = \"${antenna_variable}\";\n" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_antenna_variable_pascal out_var)
  set(${out_var} "  NFCINIT_ANTENNA_VARIABLE = '${antenna_variable}';\n" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_version_msbuild out_var)
  set(${out_var} "    <Version>${version}</Version>\n" PARENT_SCOPE)
endfunction()

# nfcinit_loader.h: the names as #defines and the NFCINIT_EXPORTS X-macro,
# its continuation backslashes one column right of its longest line, as
# clang-format puts them.
function(_nfcinit_block_names_c out_var)
  _nfcinit_names_c("${export_names}" "${export_ordinals}" "" "" text)
  string(APPEND text "\n/* What nfcinit.dll imports from ANTINTERFACE.DLL. */\n")
  foreach(name operation IN ZIP_LISTS import_names import_operations)
    string(TOUPPER ${operation} upper)
    string(APPEND text "#define NFCINIT_${upper}_IMPORT \"${name}\"\n")
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# The same for nfcinit64.dll, and its C functions (Nfcinit_Bridge_Error as
# NFCINIT_BRIDGE_ERROR_EXPORT and _ORDINAL).
function(_nfcinit_block_x64_names_c out_var)
  _nfcinit_names_c("${x64_names}" "${x64_ordinals}" "${x64_c_names}" "${x64_c_ordinals}" text)
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# nfcinit check (cli/check/check_bridge.cpp): nfcinit64.dll's exports, operations
# and C functions, as a table of names and ordinals for the 32-bit
# nfcinit.exe, where nfcinit_loader.h defines only nfcinit.dll's.
function(_nfcinit_block_x64_exports_cpp out_var)
  set(text "constexpr Expected_Export kNfcinit64Exports[] = {\n")
  foreach(name ordinal IN ZIP_LISTS x64_names x64_ordinals)
    string(APPEND text "    {\"${name}\", ${ordinal}},\n")
  endforeach()
  foreach(name ordinal IN ZIP_LISTS x64_c_names x64_c_ordinals)
    string(APPEND text "    {\"${name}\", ${ordinal}},\n")
  endforeach()
  string(APPEND text "};\n")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# The #defines of names and ordinals, and the X-macro of the operations.
function(_nfcinit_names_c names ordinals c_names c_ordinals out_var)
  set(text "")
  set(rows "")
  set(widest 0)
  foreach(name ordinal operation IN ZIP_LISTS names ordinals export_operations)
    string(TOUPPER ${operation} upper)
    string(APPEND text "#define NFCINIT_${upper}_EXPORT \"${name}\"\n"
                       "#define NFCINIT_${upper}_ORDINAL ${ordinal}\n")
    set(row "  X(${operation}, NFCINIT_${upper}_EXPORT, NFCINIT_${upper}_ORDINAL)")
    list(APPEND rows "${row}")
    string(LENGTH "${row}" length)
    if(length GREATER widest)
      set(widest ${length})
    endif()
  endforeach()
  foreach(name ordinal IN ZIP_LISTS c_names c_ordinals)
    string(REGEX REPLACE "^Nfcinit_" "" short ${name})
    string(TOUPPER ${short} upper)
    string(APPEND text "#define NFCINIT_${upper}_EXPORT \"${name}\"\n"
                       "#define NFCINIT_${upper}_ORDINAL ${ordinal}\n")
  endforeach()
  list(LENGTH names count)
  string(APPEND text "#define NFCINIT_EXPORT_COUNT ${count}\n\n"
                     "/* X(operation, exported name, ordinal) for each export, in the order of the\n"
                     " * .def. */\n")
  set(lines "#define NFCINIT_EXPORTS(X)")
  list(APPEND lines ${rows})
  list(POP_BACK lines last)
  foreach(line IN LISTS lines)
    string(LENGTH "${line}" length)
    math(EXPR padding "${widest} + 1 - ${length}")
    string(REPEAT " " ${padding} spaces)
    string(APPEND text "${line}${spaces}\\\n")
  endforeach()
  string(APPEND text "${last}\n")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_exports_python out_var)
  _nfcinit_exports_python(EXPORTS "${export_names}" "${export_ordinals}" text)
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_x64_exports_python out_var)
  _nfcinit_exports_python(EXPORTS_X64 "${x64_names}" "${x64_ordinals}" text)
  foreach(name ordinal IN ZIP_LISTS x64_c_names x64_c_ordinals)
    string(APPEND text "BRIDGE_ERROR_EXPORT = Export(\"${name}\", \"${name}\", ${ordinal}, ())\n")
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_nfcinit_exports_python table names ordinals out_var)
  set(text "${table}: Tuple[Export, ...] = (\n")
  foreach(name ordinal operation IN ZIP_LISTS names ordinals export_operations)
    string(APPEND text
           "    Export(\"${operation}\", \"${name}\", ${ordinal}, _PARAMETERS[\"${operation}\"]),\n")
  endforeach()
  set(${out_var} "${text})\n" PARENT_SCOPE)
endfunction()

# "public const string FindTargetExport = ...;" for each name of an operation.
function(_nfcinit_csharp_export_constants names out_var)
  set(text "")
  foreach(name operation IN ZIP_LISTS names export_operations)
    _nfcinit_pascal_case(${operation} pascal)
    string(APPEND text "        public const string ${pascal}Export = \"${name}\";\n")
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_exports_csharp out_var)
  _nfcinit_csharp_export_constants("${export_names}" text)
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_x64_exports_csharp out_var)
  _nfcinit_csharp_export_constants("${x64_names}" text)
  foreach(name IN LISTS x64_c_names)
    string(REGEX REPLACE "^Nfcinit_" "" short ${name})
    _nfcinit_pascal_case(${short} pascal)
    string(APPEND text "        public const string ${pascal}Export = \"${name}\";\n")
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_exports_markdown out_var)
  set(text "| Ordinal | Exported name | Declaration | Argument bytes |\n|---|---|---|---|\n")
  foreach(name ordinal operation IN ZIP_LISTS export_names export_ordinals export_operations)
    set(parameters "${export_parameters_${operation}}")
    _nfcinit_argument_bytes("${parameters}" bytes)
    string(APPEND text "| ${ordinal} | `${name}` | `int ${operation}(${parameters})` | ${bytes} |\n")
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_x64_exports_markdown out_var)
  set(text "| Ordinal | Exported name | Declaration |\n|---|---|---|\n")
  foreach(name ordinal operation IN ZIP_LISTS x64_names x64_ordinals export_operations)
    string(APPEND text "| ${ordinal} | `${name}` | `int ${operation}(${export_parameters_${operation}})` |\n")
  endforeach()
  foreach(name ordinal IN ZIP_LISTS x64_c_names x64_c_ordinals)
    string(APPEND text "| ${ordinal} | `${name}` | `extern \"C\" const char* ${name}(void)` |\n")
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_imports_markdown out_var)
  set(text "| Imported name | Declaration |\n|---|---|\n")
  foreach(name operation IN ZIP_LISTS import_names import_operations)
    string(APPEND text
           "| `${name}` | `int __stdcall ${operation}(${import_parameters_${operation}})` |\n")
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# bindings/pascal/Nfcinit.pas: each name and ordinal as a constant, for
# nfcinit.dll with what it imports from ANTINTERFACE.DLL, and (x64-) for
# nfcinit64.dll with its C function.
function(_nfcinit_block_exports_pascal out_var)
  _nfcinit_exports_pascal("${export_names}" "${export_ordinals}" "" "" text)
  foreach(name operation IN ZIP_LISTS import_names import_operations)
    string(TOUPPER ${operation} upper)
    string(APPEND text "  NFCINIT_${upper}_IMPORT = '${name}';\n")
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_x64_exports_pascal out_var)
  _nfcinit_exports_pascal("${x64_names}" "${x64_ordinals}" "${x64_c_names}" "${x64_c_ordinals}"
                          text)
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_nfcinit_exports_pascal names ordinals c_names c_ordinals out_var)
  set(text "")
  foreach(name ordinal operation IN ZIP_LISTS names ordinals export_operations)
    string(TOUPPER ${operation} upper)
    string(APPEND text "  NFCINIT_${upper}_EXPORT = '${name}';\n"
                       "  NFCINIT_${upper}_ORDINAL = ${ordinal};\n")
  endforeach()
  foreach(name ordinal IN ZIP_LISTS c_names c_ordinals)
    string(REGEX REPLACE "^Nfcinit_" "" short ${name})
    string(TOUPPER ${short} upper)
    string(APPEND text "  NFCINIT_${upper}_EXPORT = '${name}';\n"
                       "  NFCINIT_${upper}_ORDINAL = ${ordinal};\n")
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_exports_vb out_var)
  set(text "")
  foreach(name operation IN ZIP_LISTS export_names export_operations)
    _nfcinit_pascal_case(${operation} pascal)
    string(APPEND text "    Const ${pascal}Export As String = \"${name}\"\n")
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_nfcinit_doc_table table out_var)
  if(NOT DOC_TABLES)
    message(FATAL_ERROR "the ${table} table needs -DDOC_TABLES=<nfcinit_doc_tables>")
  endif()
  execute_process(COMMAND ${DOC_TABLES} ${table} OUTPUT_VARIABLE text RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${DOC_TABLES} ${table} failed (${result})")
  endif()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_settings_markdown out_var)
  _nfcinit_doc_table(settings text)
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_status_markdown out_var)
  _nfcinit_doc_table(status text)
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_commands_lua out_var)
  _nfcinit_doc_table(commands-lua text)
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_nfcinit_block_status_lua out_var)
  _nfcinit_doc_table(status-lua text)
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Makes the generated lines of text (the contents of file) anew, with the
# facts in the caller's scope.  Sets <text_var> to the new text,
# <blocks_var> to the blocks found, <stale_var> to those whose lines
# changed, and <outside_var> to the text outside the blocks.  A block
# without its end line is recorded as a failure (ScriptChecks.cmake).
function(_nfcinit_regenerate file text_var blocks_var stale_var outside_var)
  set(rest "${${text_var}}")
  set(result "")
  set(outside "")
  set(blocks "")
  set(stale "")
  while(TRUE)
    string(FIND "${rest}" "generated:begin " at)
    if(at EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${rest}" ${at} -1 from_marker)
    string(FIND "${from_marker}" "\n" line_end)
    string(REGEX MATCH "^generated:begin ([a-z0-9-]+)" unused "${from_marker}")
    set(block "${CMAKE_MATCH_1}")
    if(line_end EQUAL -1 OR block STREQUAL "")
      nfcinit_fail("${file}: a generated:begin line without a block name or an end")
      break()
    endif()
    math(EXPR head_length "${at} + ${line_end} + 1")
    string(SUBSTRING "${rest}" 0 ${head_length} head)
    string(SUBSTRING "${rest}" ${head_length} -1 after)
    string(FIND "${after}" "generated:end ${block}" end_at)
    if(end_at EQUAL -1)
      nfcinit_fail("${file}: no generated:end ${block} after its generated:begin line")
      break()
    endif()
    # The lines up to the one holding the end marker.
    string(SUBSTRING "${after}" 0 ${end_at} before_end)
    string(FIND "${before_end}" "\n" last_newline REVERSE)
    math(EXPR old_length "${last_newline} + 1")
    string(SUBSTRING "${after}" 0 ${old_length} old)
    string(SUBSTRING "${after}" ${old_length} -1 rest)
    string(REPLACE "-" "_" writer "_nfcinit_block_${block}")
    if(NOT COMMAND ${writer})
      nfcinit_fail("${file}: generated:begin ${block} names no block of ${_NFCINIT_GENERATED_COPIES_FILE}")
      set(new "${old}")
    else()
      cmake_language(CALL ${writer} new)
    endif()
    if(NOT old STREQUAL new)
      list(APPEND stale ${block})
    endif()
    list(APPEND blocks ${block})
    string(APPEND result "${head}${new}")
    string(APPEND outside "${head}")
  endwhile()
  string(APPEND result "${rest}")
  string(APPEND outside "${rest}")
  set(${text_var} "${result}" PARENT_SCOPE)
  set(${blocks_var} "${blocks}" PARENT_SCOPE)
  set(${stale_var} "${stale}" PARENT_SCOPE)
  set(${outside_var} "${outside}" PARENT_SCOPE)
endfunction()

function(nfcinit_generate_file file output)
  _nfcinit_read_facts(${PROJECT_SOURCE_DIR})
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
  file(READ ${file} text)
  _nfcinit_regenerate(${shown} text blocks stale outside)
  get_property(failures GLOBAL PROPERTY NFCINIT_FAILURES)
  if(failures)
    message(FATAL_ERROR "${failures}")
  endif()
  file(WRITE ${output}.new "${text}")
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.new)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE OR NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  return()
endif()

if(NOT ROOT OR NOT MODE MATCHES "^(check|update)$")
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -DMODE=check|update "
                      "-DDOC_TABLES=<nfcinit_doc_tables> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
_nfcinit_read_facts(${ROOT})
set(updated "")
foreach(entry IN LISTS NFCINIT_GENERATED_FILES)
  string(REGEX MATCH "^([^:]+):(.*)$" unused "${entry}")
  set(file ${CMAKE_MATCH_1})
  string(REPLACE "," ";" expected_blocks "${CMAKE_MATCH_2}")
  if(NOT EXISTS ${ROOT}/${file})
    nfcinit_fail("${file}: no such file")
    continue()
  endif()
  file(READ ${ROOT}/${file} text)
  set(committed "${text}")
  _nfcinit_regenerate(${file} text blocks stale outside)
  list(JOIN blocks ", " shown_blocks)
  list(JOIN expected_blocks ", " shown_expected)
  nfcinit_expect("${file}: has the generated blocks '${shown_blocks}', not '${shown_expected}'"
                 blocks STREQUAL expected_blocks)
  string(REGEX MATCHALL "${_nfcinit_decorated_name}" spelled "${outside}")
  list(REMOVE_DUPLICATES spelled)
  foreach(name IN LISTS spelled)
    if(name IN_LIST export_names OR name IN_LIST import_names OR name IN_LIST x64_names)
      nfcinit_fail("${file}: spells ${name} outside its generated lines; use a name they define")
    endif()
  endforeach()
  if(stale)
    list(JOIN stale ", " stale)
    if(MODE STREQUAL "update")
      file(WRITE ${ROOT}/${file} "${text}")
      list(APPEND updated "${file} (${stale})")
    else()
      nfcinit_fail("${file}: the generated lines of ${stale} are stale")
    endif()
  endif()
endforeach()

if(MODE STREQUAL "update")
  nfcinit_report("cannot update the generated lines")
  if(updated)
    list(JOIN updated "\n  " updated)
    message("updated the generated lines of:\n  ${updated}")
  else()
    message("every generated line is up to date")
  endif()
else()
  nfcinit_report("copies of facts written elsewhere are stale or hand-edited: run ${NFCINIT_UPDATE_COMMAND}"
                 "every generated line is up to date")
endif()
