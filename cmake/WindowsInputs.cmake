# What the MinGW tree takes from the clang-cl trees, as imported targets.
# The superbuild (cmake/Superbuild.cmake) passes the paths; to build this
# tree alone, give them with -D.
include_guard(GLOBAL)

# nfcinit_windows_input(<imported target> <cache variable> <what it is>)
function(nfcinit_windows_input target variable what)
  set(${variable} "" CACHE FILEPATH "${what}, from the clang-cl trees")
  if(NOT ${variable})
    message(FATAL_ERROR "This tree takes ${what} from the clang-cl trees: configure the windows "
                        "preset (which builds them), or give -D${variable}=PATH")
  endif()
  add_library(${target} SHARED IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${${variable}})
endfunction()

nfcinit_windows_input(nfcinit_dll NFCINIT_DLL "nfcinit.dll")
# For the tests only.
nfcinit_windows_input(nfcinit_fake_antenna NFCINIT_FAKE_ANTENNA_DLL
                      "the scripted fake ANTINTERFACE.DLL")
nfcinit_windows_input(nfcinit_x64_dll NFCINIT_X64_DLL "a 64-bit DLL without exports")
