# What is Windows-only about nfcinit.exe under Wine (included from
# tests/cli/CMakeLists.txt in the MinGW tree; the command-line table of
# cli_test.cpp runs against nfcinit.exe as well): each DLL that cannot be
# used must be named in one line with exit code 4, --dll, the versions read
# from the DLL, and --json and the completion with nfcinit.exe.  Each case
# runs in a folder of its own (tests/fixtures), since Windows looks for
# DLLs beside the exe first.
set(cases ${NFCINIT_CASES_DIR})
set(expect_run ${CMAKE_CURRENT_SOURCE_DIR}/expect_run.cmake)
set(wine ${CMAKE_CROSSCOMPILING_EMULATOR})

# Test nfcinit_wine_<name>: expect_run.cmake runs command (words separated
# by |) in folder, which must end with exit_code; EXPECT holds more of its
# options (STDERR_REGEX=... and so on), ENVIRONMENT more variables.
function(nfcinit_wine_expect_run name folder exit_code command)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "" "EXPECT;ENVIRONMENT")
  set(definitions)
  foreach(expectation IN LISTS arg_EXPECT)
    list(APPEND definitions -D${expectation})
  endforeach()
  add_test(NAME nfcinit_wine_${name}
    COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${command}"
            -DEXIT_CODE=${exit_code} ${definitions} -P ${expect_run}
    WORKING_DIRECTORY ${folder})
  set_tests_properties(nfcinit_wine_${name} PROPERTIES TIMEOUT 60
    ENVIRONMENT "${arg_ENVIRONMENT}")
endfunction()

# nfcinit.exe ARGUMENTS... run by Wine in folder; the rest as above.
function(nfcinit_wine_case name folder exit_code)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "ARGUMENTS;EXPECT;ENVIRONMENT")
  list(JOIN arg_ARGUMENTS "|" arguments)
  nfcinit_wine_expect_run(${name} ${folder} ${exit_code} "${wine}|nfcinit.exe|${arguments}"
    EXPECT ${arg_EXPECT} ENVIRONMENT ${arg_ENVIRONMENT})
endfunction()

set(session ${NFCINIT_SIMULATED_SESSION_DIR})

# --json against --trace, with nfcinit.exe and the real nfcinit.dll.
find_program(NFCINIT_PYTHON python3 REQUIRED)
add_test(NAME nfcinit_wine_json_matches_trace
  COMMAND ${NFCINIT_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/check_json.py ${wine} nfcinit.exe
  WORKING_DIRECTORY ${session})
set_tests_properties(nfcinit_wine_json_matches_trace PROPERTIES TIMEOUT 120)

# The bash completion offers what nfcinit.exe's help lists (installing is
# checked natively).
add_test(NAME nfcinit_wine_bash_completion
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/completion_test.sh
          ${PROJECT_SOURCE_DIR}/cli/completion/nfcinit.bash - ${wine}
          ${session}/nfcinit.exe)
set_tests_properties(nfcinit_wine_bash_completion PROPERTIES TIMEOUT 60)

# The versions of nfcinit.exe and of the nfcinit.dll it loaded, read from
# the DLL's version resource.
string(REPLACE "." "[.]" version "${NFCINIT_VERSION}")
set(dll_version "nfcinit.dll ${version}[.]0: [^\n]*simulated-session.nfcinit.dll")
nfcinit_wine_case(version ${session} 0 ARGUMENTS --version
  EXPECT "STDOUT_REGEX=^nfcinit.exe ${version}\n${dll_version}\n$" STDERR_LINES=0)
nfcinit_wine_case(version_without_nfcinit_dll ${cases}/lonely 4 ARGUMENTS version
  EXPECT "STDOUT_REGEX=^nfcinit.exe ${version}\n$" "STDERR_REGEX=^nfcinit: nfcinit.dll was not found"
         STDERR_LINES=1)

# The trace subcommands send nothing: they need no nfcinit.dll.
nfcinit_wine_case(trace_stats_without_nfcinit_dll ${cases}/lonely 0
  ARGUMENTS trace stats ${CMAKE_CURRENT_SOURCE_DIR}/session.trace
  EXPECT "STDOUT_REGEX=: 1 session, 14 records, span 89 us\r?\n" STDERR_LINES=0)

# Each message names the DLL and what is wrong with it; its one line is
# all of standard error.
set(one_line STDERR_LINES=1)
include(${PROJECT_SOURCE_DIR}/cmake/ExportsDef.cmake)
nfcinit_read_exports_def(${PROJECT_SOURCE_DIR}/src/nfcinit.def export_names export_ordinals)
list(GET export_names 0 first_export)
string(REPLACE "?" "[?]" first_export_regex "${first_export}")
nfcinit_wine_case(missing_nfcinit_dll ${cases}/lonely 4 ARGUMENTS dsl
  EXPECT "STDERR_REGEX=^nfcinit: nfcinit.dll was not found beside nfcinit.exe, in the current folder or on PATH[;] put it beside nfcinit.exe, or name it with --dll PATH\n$"
         ${one_line})
nfcinit_wine_case(missing_antenna_dll ${cases}/no-antenna 4 ARGUMENTS dsl
  EXPECT "STDERR_REGEX=^nfcinit: [^\n]*no-antenna.nfcinit.dll needs ANTINTERFACE.DLL, which was not found"
         ${one_line})
nfcinit_wine_case(x64_nfcinit_dll ${cases}/x64-nfcinit 4 ARGUMENTS dsl
  EXPECT "STDERR_REGEX=nfcinit.dll is a 64-bit \\(x64\\) DLL, but nfcinit.exe is 32-bit[;] use the 32-bit nfcinit.dll"
         ${one_line})
nfcinit_wine_case(text_as_nfcinit_dll ${cases}/text 4 ARGUMENTS dsl
  EXPECT "STDERR_REGEX=text.nfcinit.dll is not a DLL at all[;] use the 32-bit nfcinit.dll" ${one_line})
nfcinit_wine_case(program_as_nfcinit_dll ${cases}/program 4 ARGUMENTS dsl
  EXPECT "STDERR_REGEX=program.nfcinit.dll is a program, not a DLL" ${one_line})
nfcinit_wine_case(other_dll_as_nfcinit_dll ${cases}/simulator-as-nfcinit 4 ARGUMENTS dsl
  EXPECT "STDERR_REGEX=nfcinit.dll has no export ${first_export_regex}: it is not nfcinit.dll"
         ${one_line})
nfcinit_wine_case(x64_antenna_dll ${cases}/x64-antenna 4 ARGUMENTS dsl
  EXPECT "STDERR_REGEX=x64-antenna.ANTINTERFACE.DLL is a 64-bit \\(x64\\) DLL, but nfcinit.exe is 32-bit[;] use the 32-bit ANTINTERFACE.DLL"
         ${one_line})
nfcinit_wine_case(antenna_dll_without_the_imports ${cases}/c-named-antenna 4 ARGUMENTS dsl
  EXPECT "STDERR_REGEX=c-named-antenna.ANTINTERFACE.(DLL|dll) does not export Ant_Send and Ant_Recv as nfcinit.dll imports them"
         ${one_line})
# A working antenna interface that is not the simulator: transfers fail,
# and it cannot trace.
nfcinit_wine_case(silent_antenna ${cases}/silent-antenna 2 ARGUMENTS dsl
  EXPECT "STDOUT_REGEX=^DSL_REQ: failed transfer \\(-1\\)" STDERR_LINES=0)
# --json there: the frames cannot be seen, so they are null, not made up.
nfcinit_wine_case(json_without_the_simulator ${cases}/silent-antenna 2 ARGUMENTS --json dsl
  EXPECT "STDOUT_REGEX=^{\"operation\":\"DSL_REQ\",\"arguments\":{\"handle\":0},\"sent\":null,\"received\":null,\"result\":-1,\"meaning\":\"failed transfer \\(-1\\)[^\n]*\"}\n$"
         STDERR_LINES=0)
nfcinit_wine_case(trace_needs_the_simulator ${cases}/silent-antenna 4 ARGUMENTS --trace dsl
  EXPECT "STDERR_REGEX=--trace: the ANTINTERFACE.DLL that nfcinit.dll loaded is not the simulated module"
         ${one_line})
# --dll names nfcinit.dll elsewhere; its ANTINTERFACE.DLL is found beside it.
file(RELATIVE_PATH session_dll ${cases}/lonely ${session}/nfcinit.dll)
nfcinit_wine_case(dll_option ${cases}/lonely 1 ARGUMENTS --dll ${session_dll} dsl
  EXPECT "STDOUT_REGEX=^DSL_REQ: module status 0x22 \\(34\\)" STDERR_LINES=0)
nfcinit_wine_case(folder_as_nfcinit_dll ${cases}/folder 4 ARGUMENTS dsl
  EXPECT "STDERR_REGEX=^nfcinit: [^\n]*folder.nfcinit.dll is a folder, not a DLL[;] move it away from there, or name nfcinit.dll with --dll PATH\n$"
         ${one_line})
nfcinit_wine_case(dll_option_folder ${cases}/lonely 4 ARGUMENTS --dll . dsl
  EXPECT "STDERR_REGEX=^nfcinit: --dll: [^\n]*lonely is a folder, not a DLL[;] give the path of nfcinit.dll itself\n$"
         ${one_line})
nfcinit_wine_case(dll_option_missing ${cases}/lonely 4 ARGUMENTS --dll nowhere/nfcinit.dll dsl
  EXPECT "STDERR_REGEX=^nfcinit: --dll: [^\n]*nowhere.nfcinit.dll does not exist" ${one_line})
nfcinit_wine_case(folder_named_with_dll ${cases}/folder 4 ARGUMENTS --dll nfcinit.dll dsl
  EXPECT "STDERR_REGEX=^nfcinit: --dll: [^\n]*folder.nfcinit.dll is a folder, not a DLL[;] give the path of nfcinit.dll itself\n$"
         ${one_line})
list(GET export_names 3 swapped_name)
list(GET export_ordinals 3 swapped_ordinal)
string(REPLACE "?" "[?]" swapped_name_regex "${swapped_name}")
nfcinit_wine_case(swapped_ordinals ${cases}/folder 4
  ARGUMENTS --dll ../swapped-ordinals/nfcinit.dll dsl
  EXPECT "STDERR_REGEX=^nfcinit: [^\n]*swapped-ordinals.nfcinit.dll: ${swapped_name_regex} and ordinal ${swapped_ordinal} lead to different functions: it is not nfcinit.dll"
         ${one_line})
nfcinit_wine_case(refusing_dll ${cases}/folder 4 ARGUMENTS --dll ../refusing/nfcinit.dll dsl
  EXPECT "STDERR_REGEX=^nfcinit: cannot load [^\n]*refusing.nfcinit.dll: [^\n]+ \\(error 1114\\)\n$"
         ${one_line})

# nfcinit.exe check: which DLLs would be loaded, what each is, what stands
# behind the tracer; 0 when all is usable, else 4 with the first problem.
set(check_dll "nfcinit.dll: [^\n]*\n  found beside nfcinit.exe\n  a 32-bit \\(x86\\) DLL, version 1[.][0-9.]+: nfcinit: [^\n]*\n  exports the six operations, each at its ordinal\n")
nfcinit_wine_case(check_the_simulated_session ${session} 0 ARGUMENTS check
  EXPECT "STDOUT_REGEX=^nfcinit.exe [^\n]*simulated-session.nfcinit.exe\n\n${check_dll}\nANTINTERFACE.DLL: [^\n]*simulated-session.ANTINTERFACE.dll\n  found beside nfcinit.exe\n  a 32-bit \\(x86\\) DLL, version [^\n]*\n  exports Ant_Send and Ant_Recv as nfcinit.dll imports them, and Sim_Set_Trace\n  the simulated module: [^\n]*\n\nloading:\n  Windows loads nfcinit.dll and its ANTINTERFACE.DLL; no operation was called\n.*\ncheck: everything above is usable\n$"
         STDERR_LINES=0)
nfcinit_wine_case(check_a_missing_antenna ${cases}/no-antenna 4 ARGUMENTS check
  EXPECT "STDOUT_REGEX=${check_dll}\nANTINTERFACE.DLL: not found\n  problem: ANTINTERFACE.DLL was not found beside nfcinit.exe, in the system and Windows folders, in the current folder or on PATH[;]"
         "STDERR_REGEX=^nfcinit: check: ANTINTERFACE.DLL was not found beside nfcinit.exe[^\n]*\n$"
         ${one_line})
nfcinit_wine_case(check_a_64_bit_antenna ${cases}/x64-antenna 4 ARGUMENTS check
  EXPECT "STDOUT_REGEX=\nANTINTERFACE.DLL: [^\n]*x64-antenna.ANTINTERFACE.DLL\n  found beside nfcinit.exe\n  a 64-bit \\(x64\\) DLL, without a version resource\n  problem: "
         "STDERR_REGEX=^nfcinit: check: [^\n]*x64-antenna.ANTINTERFACE.DLL is a 64-bit \\(x64\\) DLL, but nfcinit.exe is 32-bit[;] use the 32-bit ANTINTERFACE.DLL\n$"
         ${one_line})
nfcinit_wine_case(check_a_text_antenna ${cases}/text-antenna 4 ARGUMENTS check
  EXPECT "STDOUT_REGEX=\nANTINTERFACE.DLL: [^\n]*text-antenna.ANTINTERFACE.DLL\n  found beside nfcinit.exe\n  problem: [^\n]*is not a DLL at all"
         "STDERR_REGEX=^nfcinit: check: [^\n]*text-antenna.ANTINTERFACE.DLL is not a DLL at all[;] use the 32-bit ANTINTERFACE.DLL\n$"
         ${one_line})
nfcinit_wine_case(check_an_antenna_without_the_imports ${cases}/c-named-antenna 4 ARGUMENTS check
  EXPECT "STDOUT_REGEX=  none of nfcinit's development tools"
         "STDERR_REGEX=^nfcinit: check: [^\n]*c-named-antenna.ANTINTERFACE.DLL does not export Ant_Send and Ant_Recv as nfcinit.dll imports them \\([^\n]*\\), only Ant_Send, Ant_Recv: "
         ${one_line})
nfcinit_wine_case(check_a_missing_nfcinit_dll ${cases}/lonely 4 ARGUMENTS check
  EXPECT "STDOUT_REGEX=\nnfcinit.dll: not found\n  problem: nfcinit.dll was not found beside nfcinit.exe"
         "STDERR_REGEX=^nfcinit: check: nfcinit.dll was not found [^\n]* \\(and 1 more above\\)\n$"
         ${one_line})
nfcinit_wine_case(check_a_folder_as_nfcinit_dll ${cases}/folder 4 ARGUMENTS check
  EXPECT "STDERR_REGEX=^nfcinit: check: [^\n]*folder.nfcinit.dll is a folder, not a DLL[;] move it away from there"
         ${one_line})
nfcinit_wine_case(check_a_64_bit_nfcinit_dll ${cases}/x64-nfcinit 4 ARGUMENTS check
  EXPECT "STDERR_REGEX=^nfcinit: check: [^\n]*x64-nfcinit.nfcinit.dll is a 64-bit \\(x64\\) DLL, but nfcinit.exe is 32-bit"
         ${one_line})
# Only loading tells a refusing entry routine: --dll names it, and the
# ANTINTERFACE.DLL of the current folder is the one it gets.
nfcinit_wine_case(check_loads_the_dll ${cases}/silent-antenna 4
  ARGUMENTS --dll ../refusing/nfcinit.dll check
  EXPECT "STDOUT_REGEX=\nnfcinit.dll: [^\n]*refusing.nfcinit.dll\n  named with --dll\n.*\nANTINTERFACE.DLL: [^\n]*silent-antenna.ANTINTERFACE.(DLL|dll)\n  found in the current folder\n.*\nloading:\n  problem: cannot load "
         "STDERR_REGEX=^nfcinit: check: cannot load [^\n]*refusing.nfcinit.dll[^\n]*\\(error 1114\\)\n$"
         ${one_line})
# NFCINIT_ANTENNA names the ANTINTERFACE.DLL that nfcinit.dll then binds to,
# wherever it is: check examines that one, and loads nfcinit.dll with it.
nfcinit_wine_case(check_a_named_antenna ${cases}/no-antenna 0 ARGUMENTS check
  ENVIRONMENT NFCINIT_ANTENNA=$<TARGET_FILE:nfcinit_simulated_antenna>
  EXPECT "STDOUT_REGEX=\nANTINTERFACE.DLL: [^\n]*simulated-antenna.ANTINTERFACE.dll\n  named by NFCINIT_ANTENNA: [^\n]*\n.*\n  the simulated module: [^\n]*\n\nloading:\n  Windows loads nfcinit.dll and its ANTINTERFACE.DLL[;] no operation was called\n\nenvironment:\n.*\n  NFCINIT_ANTENNA: \"[^\n]*\" \\(the ANTINTERFACE.DLL part above\\)\n.*\ncheck: everything above is usable\n$"
         STDERR_LINES=0)
nfcinit_wine_case(check_a_named_antenna_of_another_name ${cases}/no-antenna 4 ARGUMENTS check
  ENVIRONMENT NFCINIT_ANTENNA=$<TARGET_FILE:silent_antenna>
  EXPECT "STDERR_REGEX=^nfcinit: check: [^\n]*silent_antenna.dll \\(named by NFCINIT_ANTENNA\\) is not called ANTINTERFACE.DLL, the name nfcinit.dll imports[;] name the module's own ANTINTERFACE.DLL\n$"
         ${one_line})
nfcinit_wine_case(check_a_bad_setting ${session} 4 ARGUMENTS check ENVIRONMENT NFCINIT_SIM=send=often
  EXPECT "STDERR_REGEX=^nfcinit: check: bad NFCINIT_SIM setting: send: \"often\"" ${one_line})
# Behind the tracer: the simulated module as ANTINTERFACE.orig.dll.  The
# trace file is named but never made: no transfer reaches the tracer.
set(unmade_trace ${scratch}/check-trace.txt)
nfcinit_wine_case(check_a_tracer_fronted_antenna ${cases}/tracer-fronted 0 ARGUMENTS check
  ENVIRONMENT NFCINIT_TRACE_FILE=${unmade_trace}
  EXPECT "STDOUT_REGEX=\nANTINTERFACE.DLL: [^\n]*tracer-fronted.ANTINTERFACE.DLL\n  found beside nfcinit.exe\n  a 32-bit \\(x86\\) DLL, version [^\n]*: nfcinit tracing ANTINTERFACE.DLL[^\n]*\n  exports Ant_Send and Ant_Recv as nfcinit.dll imports them\n  the tracing ANTINTERFACE.DLL: [^\n]*\n\nthe tracer's real antenna interface: [^\n]*tracer-fronted.ANTINTERFACE.orig.dll\n  ANTINTERFACE.orig.dll beside the tracer \\(NFCINIT_REAL_ANTENNA is not set\\)\n  a 32-bit \\(x86\\) DLL, [^\n]*\n  exports Ant_Send and Ant_Recv as nfcinit.dll imports them, and Sim_Set_Trace\n  the simulated module: [^\n]*\n\nthe tracer's trace file: [^\n]*check-trace.txt\n  named by NFCINIT_TRACE_FILE\n  not there yet: [^\n]*\n.*\ncheck: everything above is usable\n$"
         STDERR_LINES=0 ABSENT_FILE=${unmade_trace})
nfcinit_wine_case(check_a_tracer_without_its_real_library ${cases}/tracer-fronted 4 ARGUMENTS check
  ENVIRONMENT NFCINIT_REAL_ANTENNA=${scratch}/nowhere.dll
  EXPECT "STDOUT_REGEX=\nthe tracer's real antenna interface: [^\n]*nowhere.dll\n  named by NFCINIT_REAL_ANTENNA\n  problem: "
         "STDERR_REGEX=^nfcinit: check: [^\n]*nowhere.dll was not found[;] rename the module's own ANTINTERFACE.DLL to ANTINTERFACE.orig.dll beside the tracer, or name it in NFCINIT_REAL_ANTENNA\n$"
         ${one_line})
nfcinit_wine_case(check_a_tracer_with_the_wrong_real_library ${cases}/tracer-fronted 4
  ARGUMENTS check ENVIRONMENT NFCINIT_REAL_ANTENNA=../x64-antenna/ANTINTERFACE.DLL
  EXPECT "STDERR_REGEX=^nfcinit: check: [^\n]*x64-antenna.ANTINTERFACE.DLL is a 64-bit \\(x64\\) DLL"
         ${one_line})
nfcinit_wine_case(check_a_trace_file_it_cannot_make ${cases}/tracer-fronted 4 ARGUMENTS check
  ENVIRONMENT NFCINIT_TRACE_FILE=${scratch}/no-such-folder/trace.txt
  EXPECT "STDERR_REGEX=^nfcinit: check: the folder of the trace file, [^\n]*no-such-folder, does not exist[;] set NFCINIT_TRACE_FILE to a file you can write\n$"
         ${one_line})
