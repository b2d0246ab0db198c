# The bindings as their ecosystems install them, written by the build of the
# 32-bit clang-cl tree into the release folder beside cpack's zips
# (${CMAKE_BINARY_DIR}/packages):
#   Nfcinit.<version>.nupkg                 the C# binding (packaging/make_nupkg.py)
#   nfcinit-<version>-py3-none-win32.whl     the Python binding with the DLLs
#   nfcinit-<version>-py3-none-win_amd64.whl of each architecture inside
# Each is the same bytes from every build of one commit (SOURCE_DATE_EPOCH,
# else the commit's date).  The assembly is compiled by Mono's mcs against
# the .NET Framework 4.6.1 reference assemblies, using only what .NET
# Standard 2.0 has; its module ID is made from its bytes.
# Needs mcs, and a Python 3 with build, setuptools and wheel (Debian's
# python3-build); without them the packages are left out, saying so.
include_guard(GLOBAL)
set(packages_dir ${CMAKE_BINARY_DIR}/packages)
set(work ${CMAKE_BINARY_DIR}/binding-packages)
find_program(NFCINIT_MCS mcs)
include(${PROJECT_SOURCE_DIR}/cmake/PythonWith.cmake)
nfcinit_python_with(NFCINIT_PACKAGING_PYTHON "build, setuptools, wheel"
                    "Python 3 with build, setuptools and wheel")

set(x86_dll $<TARGET_FILE:nfcinit>)
set(helper $<TARGET_FILE:nfcinit_bridge32>)
set(x64_dll $<TARGET_FILE:msvc64::nfcinit>)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)

if(NFCINIT_MCS AND NFCINIT_PACKAGING_PYTHON)
  # The packages' time is the commit's: this file holds it, and changes
  # only with it, so that each package is written again after a commit.
  set(epoch_stamp ${work}/source-date-epoch)
  add_custom_target(binding_packages_epoch
    COMMAND ${NFCINIT_PACKAGING_PYTHON} ${PROJECT_SOURCE_DIR}/packaging/reproducible_zip.py
            ${epoch_stamp}
    BYPRODUCTS ${epoch_stamp} VERBATIM)
  # The assembly: the binding's sources and its version, from nfcinit.h.
  file(GLOB binding_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bindings/dotnet/*.cs)
  set(assembly_info ${CMAKE_BINARY_DIR}/bindings/dotnet/AssemblyInfo.cs)
  file(CONFIGURE OUTPUT ${assembly_info} CONTENT [[
// Written by cmake/BindingPackages.cmake from the version of nfcinit.h.
using System.Reflection;
[assembly: AssemblyTitle("Nfcinit.Interop")]
[assembly: AssemblyDescription("P/Invoke binding of nfcinit.dll and nfcinit64.dll")]
[assembly: AssemblyVersion("@PROJECT_VERSION@.0")]
[assembly: AssemblyFileVersion("@PROJECT_VERSION@.0")]
[assembly: AssemblyInformationalVersion("@PROJECT_VERSION@")]
]] @ONLY)
  set(assembly ${work}/Nfcinit.Interop.dll)
  # (mcs names the assembly after its file.)
  set(compiled ${work}/compiled/Nfcinit.Interop.dll)
  add_custom_command(OUTPUT ${assembly}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${work}/compiled
    COMMAND ${NFCINIT_MCS} -warnaserror -optimize+ -sdk:4.6.1 -target:library
            -out:${compiled} ${binding_sources} ${assembly_info}
    COMMAND ${NFCINIT_PACKAGING_PYTHON} ${packaging}/stable_assembly.py ${compiled} ${assembly}
    DEPENDS ${binding_sources} ${assembly_info} ${packaging}/stable_assembly.py
    COMMENT "mcs: Nfcinit.Interop.dll, the C# binding" VERBATIM)

  set(nupkg ${packages_dir}/Nfcinit.${PROJECT_VERSION}.nupkg)
  set(dotnet ${PROJECT_SOURCE_DIR}/bindings/dotnet)
  add_custom_command(OUTPUT ${nupkg}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packages_dir}
    COMMAND ${NFCINIT_PACKAGING_PYTHON} ${packaging}/make_nupkg.py --version ${PROJECT_VERSION}
            --out ${nupkg} --assembly ${assembly} --x86 ${x86_dll} --x64 ${x64_dll}
            --helper ${helper} --readme ${dotnet}/README.md --targets ${dotnet}/Nfcinit.targets
    DEPENDS ${assembly} ${x86_dll} ${helper} msvc64 ${dotnet}/README.md ${dotnet}/Nfcinit.targets
            ${packaging}/make_nupkg.py ${packaging}/reproducible_zip.py ${epoch_stamp}
    COMMENT "Nfcinit.${PROJECT_VERSION}.nupkg" VERBATIM)

  set(python_versioned ${CMAKE_BINARY_DIR}/bindings/python/pyproject.toml
                       ${CMAKE_BINARY_DIR}/bindings/python/src/nfcinit/__init__.py)
  file(GLOB_RECURSE python_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bindings/python/*)
  set(wheel_win32 ${packages_dir}/nfcinit-${PROJECT_VERSION}-py3-none-win32.whl)
  set(wheel_win_amd64 ${packages_dir}/nfcinit-${PROJECT_VERSION}-py3-none-win_amd64.whl)
  set(files_win32 ${x86_dll})
  set(files_win_amd64 ${x64_dll} ${helper} ${x86_dll})
  foreach(platform win32 win_amd64)
    add_custom_command(OUTPUT ${wheel_${platform}}
      COMMAND ${NFCINIT_PACKAGING_PYTHON} ${packaging}/make_wheel.py --platform ${platform}
              --source ${PROJECT_SOURCE_DIR}/bindings/python --versioned ${python_versioned}
              --out ${packages_dir} --work ${work}/wheels ${files_${platform}}
      DEPENDS ${python_sources} ${python_versioned} ${files_${platform}} msvc64
              ${packaging}/make_wheel.py ${packaging}/reproducible_zip.py ${epoch_stamp}
      COMMENT "nfcinit-${PROJECT_VERSION}-py3-none-${platform}.whl" VERBATIM)
  endforeach()
  add_custom_target(binding_packages ALL DEPENDS ${nupkg} ${wheel_win32} ${wheel_win_amd64})
  set(NFCINIT_NUPKG ${nupkg})
  set(NFCINIT_WHEELS ${wheel_win32} ${wheel_win_amd64})
else()
  message(WARNING "The release's .nupkg and wheels need mcs (mono-mcs) and a Python 3 with "
                  "build, setuptools and wheel (python3-build): run scripts/install-deps")
endif()
unset(assembly_info)
unset(packaging)
