# Where scripts/fetch-tools put the Windows tools of scripts/npm-tools.txt
# (the .NET runtimes and SDK, NuGet's client): the same cache folder rule.
#   nfcinit_npm_tool(<name> <out_var>)
#     <out_var>: the tool's package/ folder, at its pinned version, or
#     <out_var>-NOTFOUND when it is not there (run scripts/install-deps).
include_guard(GLOBAL)
set(_NFCINIT_NPM_TOOLS ${CMAKE_CURRENT_LIST_DIR}/../scripts/npm-tools.txt)

function(nfcinit_npm_tool name out_var)
  if(DEFINED ENV{NFCINIT_TOOL_CACHE})
    set(cache $ENV{NFCINIT_TOOL_CACHE})
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(cache $ENV{XDG_CACHE_HOME}/nfcinit-tools)
  else()
    set(cache $ENV{HOME}/.cache/nfcinit-tools)
  endif()
  file(STRINGS ${_NFCINIT_NPM_TOOLS} lines REGEX "^${name} ")
  if(NOT lines MATCHES "^${name} ([^ ]+) ")
    message(FATAL_ERROR "scripts/npm-tools.txt names no ${name}")
  endif()
  set(folder ${cache}/${name}-${CMAKE_MATCH_1}/package)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_NFCINIT_NPM_TOOLS})
  if(IS_DIRECTORY ${folder})
    set(${out_var} ${folder} PARENT_SCOPE)
  else()
    set(${out_var} ${out_var}-NOTFOUND PARENT_SCOPE)
  endif()
endfunction()
