# cmake --install puts nfcinit.exe beside nfcinit.dll, and the simulated
# ANTINTERFACE.DLL only in its own development-tools folder, with its note,
# so that installing never places it where hosts load their antenna
# interface from (cmake -P):  -DBUILD=<build dir> -DPREFIX=<scratch dir>
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
set(failures)
foreach(file bin/nfcinit.exe bin/nfcinit.dll devtools/simulated-antenna/ANTINTERFACE.dll
             devtools/simulated-antenna/README.txt devtools/trace-proxy/ANTINTERFACE.dll
             devtools/trace-proxy/README.txt)
  if(NOT EXISTS ${PREFIX}/${file})
    list(APPEND failures "${file} is missing")
  endif()
endforeach()
file(GLOB_RECURSE antennas RELATIVE ${PREFIX} ${PREFIX}/*)
list(FILTER antennas INCLUDE REGEX "(^|/)[Aa][Nn][Tt][Ii][Nn][Tt][Ee][Rr][Ff][Aa][Cc][Ee]\\.")
# The stand-in and the tracer: each in its own folder under devtools/.
list(FILTER antennas EXCLUDE REGEX "^devtools/(simulated-antenna|trace-proxy)/")
if(antennas)
  list(APPEND failures "an ANTINTERFACE.DLL is installed outside devtools/: ${antennas}")
endif()
file(READ ${PREFIX}/devtools/simulated-antenna/README.txt note)
if(NOT note MATCHES "DO NOT DEPLOY")
  list(APPEND failures "devtools/simulated-antenna/README.txt does not warn against deploying it")
endif()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "install layout under ${PREFIX}:\n  ${text}")
endif()
