# The NuGet package as its consumers take it (cmake -P, from CTest):
#   -DMODE=install   NuGet's own client (mono nuget.exe) installs the package
#                    from the release folder; a C# host is compiled against
#                    the installed assembly, and two program folders are laid
#                    out as the package's rules lay them: app-x86 with
#                    runtimes/win-x86/native, app-x64 with runtimes/win-x64/native
#                    (neither holds an ANTINTERFACE.DLL)
#   -DMODE=restore   the .NET SDK's dotnet restore, under 64-bit Wine, for a
#                    project of .NET Framework 4.6.1 and .NET Core with both
#                    runtime identifiers: check_restore.py reads what each
#                    target takes (project.assets.json), then MSBuild says
#                    which files the package's targets copy beside a .NET
#                    Framework program of each platform
# Both with -DPACKAGES=<release folder> -DVERSION=<v> -DOUT=<scratch folder>;
# install also -DNUGET=<nuget.exe> -DMCS=<mcs> -DHOST_SOURCE=<StepsHost.cs>
# -DRUNTIME_VERSION=<x.y.z>; restore -DWINE=<wine-run> -DSDK=<dotnet SDK>
# -DPYTHON=<python3> -DCHECK=<check_restore.py>.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptChecks.cmake)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out
                  INPUT_FILE /dev/null)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${what} failed (${code}):\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "install")
  file(REMOVE_RECURSE ${OUT})
  file(MAKE_DIRECTORY ${OUT}/home)
  # A home of its own: NuGet writes its settings there.
  run("nuget install" ${CMAKE_COMMAND} -E env HOME=${OUT}/home
      mono ${NUGET} install Nfcinit -Version ${VERSION} -Source ${PACKAGES}
      -OutputDirectory ${OUT}/packages -NonInteractive)
  set(installed ${OUT}/packages/Nfcinit.${VERSION})
  file(GLOB_RECURSE files RELATIVE ${installed} ${installed}/*)
  list(SORT files)
  set(expected Nfcinit.${VERSION}.nupkg README.md build/net461/Nfcinit.targets
      lib/netstandard2.0/Nfcinit.Interop.dll runtimes/win-x64/native/nfcinit-bridge32.exe
      runtimes/win-x64/native/nfcinit.dll runtimes/win-x64/native/nfcinit64.dll
      runtimes/win-x86/native/nfcinit.dll)
  nfcinit_expect("NuGet installed ${files}, not ${expected}" files STREQUAL expected)
  set(assembly ${installed}/lib/netstandard2.0/Nfcinit.Interop.dll)
  run("mcs" ${MCS} -warnaserror -sdk:4.6.1 -target:exe -r:${assembly}
      -out:${OUT}/csharp_host.dll ${HOST_SOURCE})
  foreach(rid win-x86 win-x64)
    set(app ${OUT}/app-${rid})
    file(MAKE_DIRECTORY ${app})
    file(GLOB native ${installed}/runtimes/${rid}/native/*)
    file(COPY ${OUT}/csharp_host.dll ${assembly} ${native} DESTINATION ${app})
    file(WRITE ${app}/csharp_host.runtimeconfig.json "{ \"runtimeOptions\": { \"framework\": { \"name\": \"Microsoft.NETCore.App\", \"version\": \"${RUNTIME_VERSION}\" } } }\n")
  endforeach()
  nfcinit_report("nuget install Nfcinit ${VERSION}")
  return()
endif()

# restore
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/consumer ${OUT}/home)
file(WRITE ${OUT}/consumer/consumer.csproj "<Project Sdk=\"Microsoft.NET.Sdk\">
  <PropertyGroup>
    <TargetFrameworks>net461;netcoreapp2.2</TargetFrameworks>
    <RuntimeIdentifiers>win-x86;win-x64</RuntimeIdentifiers>
    <!-- No feed here has the framework packages every SDK project restores. -->
    <DisableImplicitFrameworkReferences>true</DisableImplicitFrameworkReferences>
    <DisableImplicitNuGetFallbackFolder>true</DisableImplicitNuGetFallbackFolder>
    <RestoreSources>Z:${PACKAGES}</RestoreSources>
    <RestorePackagesPath>Z:${OUT}/packages</RestorePackagesPath>
  </PropertyGroup>
  <ItemGroup>
    <PackageReference Include=\"Nfcinit\" Version=\"${VERSION}\" />
  </ItemGroup>
  <!-- What the package's targets copy beside a .NET Framework program. -->
  <Target Name=\"ShowNativeFiles\">
    <Message Importance=\"high\"
      Text=\"$(TargetFramework) $(PlatformTarget): @(None->WithMetadataValue('CopyToOutputDirectory','PreserveNewest')->'%(Link)')\" />
  </Target>
  <Target Name=\"ShowEach\">
    <MSBuild Projects=\"$(MSBuildProjectFullPath)\" Targets=\"ShowNativeFiles\"
      Properties=\"TargetFramework=net461;PlatformTarget=x86\" />
    <MSBuild Projects=\"$(MSBuildProjectFullPath)\" Targets=\"ShowNativeFiles\"
      Properties=\"TargetFramework=net461;PlatformTarget=x64\" />
    <MSBuild Projects=\"$(MSBuildProjectFullPath)\" Targets=\"ShowNativeFiles\"
      Properties=\"TargetFramework=net461;PlatformTarget=AnyCPU\" />
    <MSBuild Projects=\"$(MSBuildProjectFullPath)\" Targets=\"ShowNativeFiles\"
      Properties=\"TargetFramework=netcoreapp2.2;PlatformTarget=x64\" />
  </Target>
</Project>
")
set(dotnet ${CMAKE_COMMAND} -E env HOME=${OUT}/home DOTNET_CLI_TELEMETRY_OPTOUT=1
    DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 DOTNET_CLI_HOME=Z:${OUT}/home
    ${WINE} ${SDK}/dotnet.exe)
execute_process(COMMAND ${dotnet} restore -nodeReuse:false WORKING_DIRECTORY ${OUT}/consumer
  RESULT_VARIABLE code OUTPUT_VARIABLE restored ERROR_VARIABLE restored INPUT_FILE /dev/null)
nfcinit_expect("dotnet restore failed (${code})" code EQUAL 0)
file(WRITE ${OUT}/restore.log "${restored}")
run("dotnet msbuild" ${dotnet} msbuild -nodeReuse:false -nologo -t:ShowEach
    WORKING_DIRECTORY ${OUT}/consumer)
file(WRITE ${OUT}/copied.log "${output}")
execute_process(COMMAND ${PYTHON} ${CHECK} ${OUT}/consumer/obj/project.assets.json
                        ${OUT}/restore.log ${OUT}/copied.log ${VERSION}
                RESULT_VARIABLE code OUTPUT_VARIABLE checked ERROR_VARIABLE checked)
nfcinit_expect("what the consumers take is wrong:\n${checked}" code EQUAL 0)
nfcinit_report("dotnet restore" DETAILS "${restored}\n${output}")
