# The development tools ship without their symbols (MinGW tree):
#
#   nfcinit_strip_debug(<target>...)
#
# After each link, the debug information moves into <file>.debug beside
# the image, which keeps a link to it (.gnu_debuglink, for gdb and winedbg),
# and the image itself is stripped.  So the file the tests run is the file
# the archive ships, and the symbols stay in the build tree.  objcopy and
# strip write a Windows image's time stamp anew, the time they run unless
# SOURCE_DATE_EPOCH says otherwise: 0, as the linker left it
# (cmake/Reproducible.cmake).
include_guard(GLOBAL)

function(nfcinit_strip_debug)
  set(no_time ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0)
  foreach(target IN LISTS ARGN)
    set(image $<TARGET_FILE:${target}>)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${no_time} ${CMAKE_OBJCOPY} --only-keep-debug ${image} ${image}.debug
      COMMAND ${no_time} ${CMAKE_STRIP} --strip-all ${image}
      COMMAND ${no_time} ${CMAKE_OBJCOPY} --add-gnu-debuglink=${image}.debug ${image}
      VERBATIM)
  endforeach()
endfunction()
