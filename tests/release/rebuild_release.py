"""Builds the release a second time, as someone else would, and compares
it with this build's, byte for byte:

    python3 rebuild_release.py --cmake CMAKE --source DIR --release DIR
                               --compare SCRIPT --targets TARGET...
                               --devtools-target TARGET

The second build starts from a copy of the sources (the working tree:
what git tracks or would, edits included) in a new folder under the
system's temporary folder, later than this build, as another user:
'nobody' when run as root, otherwise this user with another HOME, USER
and LOGNAME; in every case with umask 077, another time zone and locale,
and -j 4.  It takes the commit's time from SOURCE_DATE_EPOCH, which the
copy, having no git history, needs.  It runs the release's own commands
(cmake --preset windows, then cpack --preset windows), building only
what ships: TARGETS of the windows tree, then DEVTOOLS-TARGET of its
MinGW tree.  It then builds the windows-dll preset as well, and checks
that each file cpack --preset windows-dll releases (the SDK archive, the
bindings' packages) is the same as the windows preset's.

Every file of the two release folders must be the same (compare SCRIPT
reports each that is not).  The second tree is removed when they are,
and kept, its folder named, when not.
"""
import argparse
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

JOBS = "4"
# Far from UTC (and from any daylight saving) in a form that needs no
# time zone files; and a locale other than the one this build ran in.
TIME_ZONE = "NPT-5:45"


def commit_time(source):
    if "SOURCE_DATE_EPOCH" in os.environ:
        return os.environ["SOURCE_DATE_EPOCH"]
    run = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"],
                         capture_output=True, text=True, check=False)
    if run.returncode != 0:
        sys.exit(f"{source} is not a git checkout and SOURCE_DATE_EPOCH is not set: "
                 f"{run.stderr.strip()}")
    return run.stdout.strip()


def source_files(source):
    run = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                          "--exclude-standard"], capture_output=True, check=False)
    if run.returncode == 0:
        return [name.decode() for name in run.stdout.split(b"\0") if name]
    files = []
    for folder, subfolders, names in os.walk(source):
        subfolders[:] = [name for name in subfolders if name not in ("build", ".git")]
        files += [os.path.relpath(os.path.join(folder, name), source) for name in names]
    return files


def copy_sources(source, copy):
    """Copies the files, not their times: each is written now."""
    for name in source_files(source):
        origin = os.path.join(source, name)
        if not os.path.isfile(origin):  # deleted from the working tree
            continue
        target = os.path.join(copy, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(origin, target)
        shutil.copymode(origin, target)


def other_user(scratch):
    """subprocess arguments and environment for the second build."""
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    environment = dict(os.environ, HOME=home, TZ=TIME_ZONE,
                       LC_ALL="C" if os.environ.get("LC_ALL") != "C" else "C.UTF-8")
    for variable in ("CMAKE_BUILD_PARALLEL_LEVEL", "MAKEFLAGS"):
        environment.pop(variable, None)
    arguments, configure = {"umask": 0o077}, []
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        for folder, _, names in os.walk(scratch):
            for path in [folder] + [os.path.join(folder, name) for name in names]:
                os.lchown(path, nobody.pw_uid, nobody.pw_gid)
        arguments.update(user=nobody.pw_uid, group=nobody.pw_gid, extra_groups=[])
        environment.update(USER="nobody", LOGNAME="nobody")
        who = "nobody"
    else:
        environment.update(USER="nfcinit-rebuild", LOGNAME="nfcinit-rebuild")
        who = f"uid {os.geteuid()}, as USER nfcinit-rebuild"
        # This Python, as found: a launcher on PATH (pyenv's) may need the
        # HOME left behind.  ('nobody' finds one of its own.)
        configure.append(f"-DNFCINIT_PYTHON={sys.executable}")
    return arguments, configure, environment, who


def run_steps(steps, cwd, arguments, environment, log):
    for step in steps:
        with open(log, "a", encoding="utf-8") as out:
            out.write(f"\n$ {' '.join(step)}\n")
            out.flush()
            result = subprocess.run(step, cwd=cwd, env=environment, stdout=out,
                                    stderr=subprocess.STDOUT, check=False, **arguments)
        if result.returncode != 0:
            with open(log, encoding="utf-8", errors="replace") as out:
                tail = out.read().splitlines()[-40:]
            print(f"the second build failed at: {' '.join(step)} (log: {log})")
            print("\n".join(tail))
            return False
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True, help="this build's cmake")
    parser.add_argument("--source", required=True)
    parser.add_argument("--release", required=True, help="this build's release folder")
    parser.add_argument("--compare", required=True, help="compare_release.py")
    parser.add_argument("--targets", nargs="+", required=True)
    parser.add_argument("--devtools-target", required=True)
    options = parser.parse_args()

    epoch = commit_time(options.source)
    scratch = tempfile.mkdtemp(prefix="nfcinit-rebuild-")
    copy = os.path.join(scratch, "nfcinit")
    copy_sources(options.source, copy)
    arguments, configure, environment, who = other_user(scratch)
    environment["SOURCE_DATE_EPOCH"] = epoch
    log = os.path.join(scratch, "build.log")
    windows, sdk_alone = "build/windows", "build/windows-dll"
    cmake = options.cmake
    cpack = os.path.join(os.path.dirname(cmake), "cpack")
    steps = [
        [cmake, "--preset", "windows"] + configure,
        [cmake, "--build", windows, "-j", JOBS, "--target"] + options.targets,
        [cmake, "--build", windows + "/mingw32", "-j", JOBS, "--target",
         options.devtools_target],
        [cpack, "--preset", "windows"],
        [cmake, "--preset", "windows-dll"] + configure,
        [cmake, "--build", "--preset", "windows-dll", "-j", JOBS],
        [cpack, "--preset", "windows-dll"],
    ]
    started = time.monotonic()
    if not run_steps(steps, copy, arguments, environment, log):
        return 1
    took = time.monotonic() - started
    print(f"second build: {copy}, as {who}, umask 077, TZ={TIME_ZONE}, "
          f"LC_ALL={environment['LC_ALL']}, -j {JOBS}, SOURCE_DATE_EPOCH={epoch}: {took:.0f} s")

    compare = [sys.executable, options.compare]
    released = os.path.join(copy, windows, "packages")
    released_alone = os.path.join(copy, sdk_alone, "packages")
    # (Its SHA256SUMS lists fewer files.)
    alone = sorted(name for name in os.listdir(released_alone) if name != "SHA256SUMS"
                   and os.path.isfile(os.path.join(released_alone, name)))
    checks = [[options.release, released]]
    checks += [[os.path.join(released, name), os.path.join(released_alone, name)]
               for name in alone]
    failed = False
    for first, second in checks:
        print(f"== {first} against {second}", flush=True)
        failed |= subprocess.run(compare + [first, second], check=False).returncode != 0
    if failed:
        print(f"the second tree stays for a look: {scratch}")
        return 1
    shutil.rmtree(scratch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
