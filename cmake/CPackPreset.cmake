# What cpack --preset windows and --preset windows-dll read first (their
# configFile in CMakePresets.json, which names the preset's tree in
# NFCINIT_PACKAGED_TREE): the CPack configuration that configuring that
# tree wrote, or, where it was never configured, what to run first.
# Without this, cpack would stop at "CPack project name not specified".
set(nfcinit_tree "$ENV{NFCINIT_PACKAGED_TREE}")
if(NOT EXISTS "${nfcinit_tree}/CPackConfig.cmake")
  get_filename_component(nfcinit_preset "${nfcinit_tree}" NAME)
  message(FATAL_ERROR
    "cpack packages what the build made, and ${nfcinit_tree} has not been configured. "
    "Configure and build it first, then run cpack again:\n"
    "  cmake --preset ${nfcinit_preset}\n"
    "  cmake --build --preset ${nfcinit_preset}\n"
    "  cpack --preset ${nfcinit_preset}\n")
endif()
include("${nfcinit_tree}/CPackConfig.cmake")
unset(nfcinit_tree)
