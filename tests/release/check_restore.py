"""What each consumer of the NuGet package takes, as dotnet restore decided
it (project.assets.json) and as MSBuild copies it (the package's targets),
against what the package's layout promises:

    python3 check_restore.py project.assets.json restore.log copied.log VERSION

Every target gets the assembly from lib/netstandard2.0, .NET Core without
the .NET Framework fallback (NU1701); each runtime identifier the native
files of its own folder and no other; the .NET Framework targets, and only
they, the package's build/net461 targets, which copy beside the program
the files of its platform."""

import json
import sys

ASSEMBLY = {"lib/netstandard2.0/Nfcinit.Interop.dll"}
NATIVE = {
    "win-x86": {"runtimes/win-x86/native/nfcinit.dll"},
    "win-x64": {"runtimes/win-x64/native/nfcinit64.dll",
                "runtimes/win-x64/native/nfcinit-bridge32.exe",
                "runtimes/win-x64/native/nfcinit.dll"},
}
TARGETS = {"build/net461/Nfcinit.targets"}
# What the targets copy for each (framework, platform): none for .NET Core.
COPIED = {
    "net461 x86": "nfcinit.dll",
    "net461 x64": "nfcinit-bridge32.exe;nfcinit.dll;nfcinit64.dll",
    "net461 AnyCPU": "nfcinit-bridge32.exe;nfcinit.dll;nfcinit64.dll",
    "netcoreapp2.2 x64": "",
}


def main() -> int:
    assets_path, restore_log, copied_log, version = sys.argv[1:5]
    with open(assets_path, encoding="utf-8-sig") as source:
        assets = json.load(source)
    failures = []
    seen = set()
    for target, libraries in assets["targets"].items():
        package = libraries.get(f"Nfcinit/{version}")
        if package is None:
            failures.append(f"{target}: takes no Nfcinit {version}")
            continue
        framework, _, rid = target.partition("/")
        seen.add((framework.split(",")[0], rid))
        for kind in ("compile", "runtime"):
            if set(package.get(kind, {})) != ASSEMBLY:
                failures.append(f"{target}: {kind} is {sorted(package.get(kind, {}))}")
        native = set(package.get("native", {}))
        if native != (NATIVE[rid] if rid else set()):
            failures.append(f"{target}: native is {sorted(native)}")
        build = set(package.get("build", {}))
        wanted = TARGETS if framework.startswith(".NETFramework") else set()
        if build != wanted:
            failures.append(f"{target}: build is {sorted(build)}")
    every = {(f, r) for f in (".NETFramework", ".NETCoreApp") for r in ("", "win-x86", "win-x64")}
    if seen != every:
        failures.append(f"targets restored: {sorted(seen)}")
    for log in assets.get("logs", []):
        failures.append(f"restore logged {log.get('code')}: {log.get('message')}")
    with open(restore_log, encoding="utf-8", errors="replace") as source:
        restored = source.read()
    if "NU1701" in restored or "warning" in restored.lower():
        failures.append("dotnet restore warned:\n" + restored)
    with open(copied_log, encoding="utf-8", errors="replace") as source:
        copied = [line.strip() for line in source.read().splitlines() if ":" in line]
    for key, files in COPIED.items():
        line = next((line for line in copied if line.startswith(key + ":")), None)
        got = line.partition(":")[2].strip() if line is not None else None
        if got is None or sorted(filter(None, got.split(";"))) != sorted(filter(None, files.split(";"))):
            failures.append(f"the targets copy, for {key}: {got!r}, not {files!r}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
