"""The release's Python wheels as pip installs them, each for its own
platform, by pip's own resolver from the release folder:

    python3 check_wheels.py PACKAGES VERSION SCRATCH X86_DLL X64_DLL HELPER

For win32 and win_amd64 in turn: pip picks the wheel of that platform
(and only it), the installed package holds the DLLs of its architecture
beside its code, byte for byte the build's, and the binding's loader finds
them there.  The win_amd64 tree stays in SCRATCH/win_amd64 for the native
tests, which run from it."""

import filecmp
import os
import shutil
import subprocess
import sys


def main() -> int:
    packages, version, scratch, x86_dll, x64_dll, helper = sys.argv[1:7]
    expected = {
        "win32": {"nfcinit.dll": x86_dll},
        "win_amd64": {"nfcinit64.dll": x64_dll, "nfcinit-bridge32.exe": helper,
                      "nfcinit.dll": x86_dll},
    }
    failures = []
    for platform, files in expected.items():
        target = os.path.join(scratch, platform)
        shutil.rmtree(target, ignore_errors=True)
        pip = subprocess.run(
            [sys.executable, "-m", "pip", "install", "--platform", platform,
             "--only-binary=:all:", "--no-index", "--find-links", packages, "--no-deps",
             "--no-compile", "--target", target, f"nfcinit=={version}"],
            capture_output=True, text=True, check=False)
        if pip.returncode != 0:
            failures.append(f"{platform}: pip failed:\n{pip.stdout}{pip.stderr}")
            continue
        wheel = f"nfcinit-{version}-py3-none-{platform}.whl"
        if wheel not in pip.stdout:
            failures.append(f"{platform}: pip did not take {wheel}:\n{pip.stdout}")
        package = os.path.join(target, "nfcinit")
        natives = sorted(n for n in os.listdir(package) if n.endswith((".dll", ".exe")))
        if natives != sorted(files):
            failures.append(f"{platform}: the installed package holds {natives}, not "
                            f"{sorted(files)}")
        for name, built in files.items():
            installed = os.path.join(package, name)
            if os.path.exists(installed) and not filecmp.cmp(installed, built, shallow=False):
                failures.append(f"{platform}: {name} is not the build's")
        # What a Python of that platform loads when given no path.
        variant = "VARIANT_64" if platform == "win_amd64" else "VARIANT_32"
        probe = subprocess.run(
            [sys.executable, "-c",
             "import sys; sys.path.insert(0, sys.argv[1]); from nfcinit import _native; "
             f"print(_native.bundled_library(_native.{variant}))", target],
            capture_output=True, text=True, check=False, cwd=scratch)
        wanted = os.path.join(package, "nfcinit64.dll" if platform == "win_amd64"
                              else "nfcinit.dll")
        if probe.stdout.strip() != wanted:
            failures.append(f"{platform}: the loader found {probe.stdout.strip()!r} "
                            f"{probe.stderr}, not {wanted}")
    for failure in failures:
        print(failure)
    print(f"{2 - len({f.split(':')[0] for f in failures})} passed, "
          f"{len({f.split(':')[0] for f in failures})} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
