"""Builds one of the Python binding's wheels with the standard tools
(python -m build, offline: setuptools and wheel as installed), the DLLs of
its architecture inside the package, beside the code that loads them:

    nfcinit-<version>-py3-none-win32.whl      nfcinit/nfcinit.dll
    nfcinit-<version>-py3-none-win_amd64.whl  nfcinit/nfcinit64.dll,
                                              nfcinit/nfcinit-bridge32.exe,
                                              nfcinit/nfcinit.dll

    python3 make_wheel.py --platform win32|win_amd64 --source bindings/python
        --versioned FILE... --out FOLDER --work FOLDER FILE...

--versioned: the files of the source that the build tree holds with the
version written in (pyproject.toml, __init__.py), put in their place.
The time stamps come from SOURCE_DATE_EPOCH (the commit's date unless it
is set); wheel writes its members in sorted order."""

import argparse
import os
import shutil
import subprocess
import sys

import reproducible_zip


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--platform", choices=["win32", "win_amd64"], required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--versioned", nargs="*", default=[])
    parser.add_argument("--out", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("files", nargs="+")
    options = parser.parse_args()

    # setuptools writes the files it adds (the .dist-info, its copies of the
    # sources) with the process's umask, and wheel takes the modes as found.
    os.umask(0o022)
    tree = os.path.join(options.work, options.platform)
    shutil.rmtree(tree, ignore_errors=True)
    shutil.copytree(options.source, tree,
                    ignore=shutil.ignore_patterns("__pycache__", "*.egg-info", "build", "dist"))
    for versioned in options.versioned:
        name = os.path.basename(versioned)
        target = os.path.join(tree, "pyproject.toml") if name == "pyproject.toml" else \
            os.path.join(tree, "src", "nfcinit", name)
        shutil.copyfile(versioned, target)
    package = os.path.join(tree, "src", "nfcinit")
    for file in options.files:
        shutil.copyfile(file, os.path.join(package, os.path.basename(file)))
    # The same permissions whatever the checkout's umask.
    for folder, _, names in os.walk(tree):
        for name in names:
            os.chmod(os.path.join(folder, name), 0o755 if name.endswith(".exe") else 0o644)

    environment = dict(os.environ, SOURCE_DATE_EPOCH=str(reproducible_zip.epoch()))
    os.makedirs(options.out, exist_ok=True)
    build = subprocess.run(
        [sys.executable, "-m", "build", "--wheel", "--no-isolation",
         f"-C--build-option=--plat-name={options.platform}", "-C--build-option=--python-tag=py3",
         "--outdir", tree + "-wheel", tree],
        capture_output=True, text=True, env=environment, check=False)
    if build.returncode != 0:
        sys.stderr.write(build.stdout + build.stderr)
        return 1
    for wheel in os.listdir(tree + "-wheel"):
        os.replace(os.path.join(tree + "-wheel", wheel), os.path.join(options.out, wheel))
    return 0


if __name__ == "__main__":
    sys.exit(main())
