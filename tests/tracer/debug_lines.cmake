# The tracer says why a real library cannot be used through
# OutputDebugStringA too, once per tracer (cmake -P, from CTest): runs the
# tracer test with Wine's debugstr channel on and counts its lines.
#   -DWINE=path -DPROGRAM=tracer_test.exe -DCASES=name;name;...
set(ENV{WINEDEBUG} "-all,+debugstr")
execute_process(COMMAND ${WINE} ${PROGRAM} OUTPUT_QUIET ERROR_VARIABLE err
                RESULT_VARIABLE code INPUT_FILE /dev/null)
# Semicolons would split the lines of a CMake list.
string(REPLACE ";" "," err "${err}")
string(REGEX MATCHALL "OutputDebugStringA \"nfcinit tracer: [^\n]*" lines "${err}")
list(LENGTH lines count)
list(LENGTH CASES expected)
set(failures)
if(NOT count EQUAL expected)
  list(APPEND failures "${count} debug lines, expected ${expected} (one per unusable case)")
endif()
foreach(name IN LISTS CASES)
  set(found 0)
  foreach(line IN LISTS lines)
    string(FIND "${line}" "\\\\cases\\\\${name}\\\\" at)
    if(at GREATER_EQUAL 0)
      math(EXPR found "${found} + 1")
    endif()
  endforeach()
  if(NOT found EQUAL 1)
    list(APPEND failures "case ${name}: ${found} debug lines, expected 1")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}\n--- debug lines\n${lines}")
endif()
