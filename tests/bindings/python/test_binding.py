"""The Python binding: every operation's frame and result, the result
rule, refused calls, Target's copy, and the decorated names."""

import ctypes
import os
import pathlib
import re
import shutil
import subprocess
import sys

import pytest

import nfcinit
from nfcinit import _native
from conftest import configure, frame_lines, set_bridge_error

PACKAGE_SOURCE = pathlib.Path(__file__).resolve().parents[3] / "bindings" / "python"


def hex_bytes(line: str) -> bytes:
    return bytes.fromhex(line[4:])


# (what the binding is asked, the frame it must send).  The module is
# fresh: no target is found yet unless the row finds one.
OPERATIONS = [
    (lambda nfc: nfc.find_target(0, 0, 0, 0, 0, 0, 0, 0), "09 21 02 00 00 00 00 00 00"),
    (lambda nfc: nfc.find_target(1, 0x12, 1, 0x17, 0x55, 0x0C, 0x05, 0x06, b"\xaa\xbb"),
     "0b 21 02 01 12 17 55 5c 06 aa bb"),
    (lambda nfc: nfc.find_target(255, 255, 255, 255, 255, 255, 255, 255, bytearray(b"\x01")),
     "0a 21 02 ff 1f 1f ff ff 0f 01"),
    (lambda nfc: nfc.dep_req(0, 0x11, 0x22, b"\xaa\xbb\xcc"), "08 21 03 11 22 aa bb cc"),
    (lambda nfc: nfc.dep_req(7, 0x33, 0x44, memoryview(b"\x00\xff")), "07 21 04 33 44 00 ff"),
    (lambda nfc: nfc.dep_req(1, 0, 0), "05 21 04 00 00"),
    (lambda nfc: nfc.rls_req(0x12, 0x34), "05 21 08 12 34"),
    (lambda nfc: nfc.dsl_req(), "03 21 07"),
    (lambda nfc: nfc.wup_req(), "03 21 09"),
    (lambda nfc: nfc.target()[0], "03 20 00"),
]


@pytest.mark.parametrize("call, frame", OPERATIONS)
def test_each_operation_sends_its_frame_and_returns_the_reply_status(traced, call, frame):
    result = call(traced.nfc)
    frames = traced.frames()
    assert frames[0] == ">>> " + frame
    assert len(frames) == 2 and frames[1].startswith("<<< ")
    assert result == hex_bytes(frames[1])[2]


def test_the_longest_data_blocks_arrive_whole(traced):
    block = bytes(range(208))
    traced.nfc.dep_req(0, 1, 2, block)
    traced.nfc.find_target(0, 0, 0, 0, 0, 0, 0, 0, block[:204])
    sent = [hex_bytes(line) for line in traced.frames() if line.startswith(">>> ")]
    assert sent[0] == bytes([213, 0x21, 0x03, 1, 2]) + block
    assert sent[1][:9] == bytes([213, 0x21, 0x02, 0, 0, 0, 0, 0, 0]) and sent[1][9:] == block[:204]


def test_a_module_status_is_a_value_and_minus_one_an_exception(traced):
    # 0x22: no active target; passed through as 34, never raised.
    assert traced.nfc.dsl_req() == 0x22
    configure("reply=none")
    with pytest.raises(nfcinit.TransferFailed) as failure:
        traced.nfc.wup_req()
    assert failure.value.operation == "WUP_REQ"
    assert "no reply came" in failure.value.reason
    assert str(failure.value).startswith("WUP_REQ: failed transfer (-1): ")
    configure("send=short")
    with pytest.raises(nfcinit.TransferFailed):
        traced.nfc.dep_req(0, 0, 0, b"\x01\x02")


# Every operation, by its own way of returning: a failed transfer (the
# library's -1) is raised, never handed back.
EVERY_OPERATION = [
    ("Find_Target", lambda nfc: nfc.find_target(0, 0, 0, 0, 0, 0, 0, 0)),
    ("DEP_REQ", lambda nfc: nfc.dep_req(0, 0, 0, b"\x01")),
    ("RLS_REQ", lambda nfc: nfc.rls_req(0, 0)),
    ("DSL_REQ", lambda nfc: nfc.dsl_req()),
    ("WUP_REQ", lambda nfc: nfc.wup_req()),
    ("Target", lambda nfc: nfc.target()),
]


@pytest.mark.parametrize("fault", ["reply=none", "send=refuse"])
@pytest.mark.parametrize("operation, call", EVERY_OPERATION,
                         ids=[operation for operation, _ in EVERY_OPERATION])
def test_every_operation_raises_transfer_failed_for_minus_one(traced, operation, call, fault):
    configure(fault)
    with pytest.raises(nfcinit.TransferFailed) as failure:
        call(traced.nfc)
    assert failure.value.operation == operation
    assert len(traced.frames()) >= 1  # the library sent its frame: the -1 is the transfer's


def test_target_copies_the_whole_reply_out(traced):
    traced.nfc.find_target(0, 0, 0, 0, 0, 0, 0, 0)
    status, reply = traced.nfc.target()
    assert status == 0
    assert reply == hex_bytes(traced.frames()[-1])
    assert len(reply) == reply[0] == 17


def test_target_without_success_gives_no_reply(traced):
    assert traced.nfc.target() == (0x22, b"")


# Arguments the binding refuses before any call: no frame goes out.
REFUSED = [
    (lambda nfc: nfc.dep_req(0, 0, 0, bytes(209)), ValueError, "209 data bytes"),
    (lambda nfc: nfc.find_target(0, 0, 0, 0, 0, 0, 0, 0, bytes(205)), ValueError, "at most 204"),
    (lambda nfc: nfc.rls_req(256, 0), ValueError, "P1 256 is out of range"),
    (lambda nfc: nfc.find_target(0, 0, 0, 0, 0, 0, 0, -1), ValueError, "P8 -1"),
    (lambda nfc: nfc.dep_req(0, 0, 0, "text"), TypeError, "must be bytes"),
    (lambda nfc: nfc.dep_req(True, 0, 0), TypeError, "MODE must be an int"),
    (lambda nfc: nfc.dep_req(0, 1.5, 0), TypeError, "P1 must be an int"),
]


@pytest.mark.parametrize("call, error, message", REFUSED)
def test_bad_arguments_are_refused_before_the_call(traced, call, error, message):
    with pytest.raises(error, match=re.escape(message)):
        call(traced.nfc)
    assert traced.frames() == []


def test_the_handle_is_a_signed_32_bit_value():
    library = os.environ["NFCINIT_TEST_LIBRARY"]
    assert nfcinit.Nfcinit(library, handle=-(2**31)).handle == -(2**31)
    with pytest.raises(ValueError):
        nfcinit.Nfcinit(library, handle=2**31)


def raw_operations():
    library = _native.open_library(os.environ["NFCINIT_TEST_LIBRARY"])
    return _native.bind(library, "test library")


def test_the_library_refuses_what_does_not_fit_without_a_transfer(traced):
    raw = raw_operations()
    data = (ctypes.c_ubyte * 209)()
    assert raw["DEP_REQ"](0, 0, 0, 0, 209, data) == -1
    assert raw["Find_Target"](0, 0, 0, 0, 0, 0, 0, 0, 0, 205, data) == -1
    assert raw["Target"](0, None) == -1
    assert traced.frames() == []


def test_a_library_without_the_decorated_names_is_refused(tmp_path):
    # libc has no ?DSL_REQ@@YGHH@Z and friends.
    with pytest.raises(nfcinit.LoadError, match=r"has no export \?Find_Target@@"):
        nfcinit.Nfcinit("libc.so.6")
    with pytest.raises(nfcinit.LoadError, match="cannot load"):
        nfcinit.Nfcinit(str(tmp_path / "nfcinit.dll"))
    # Only Windows has an nfcinit.dll to search for.
    with pytest.raises(nfcinit.LoadError, match="give the path of the library"):
        nfcinit.Nfcinit()


def test_python_m_nfcinit_names_a_library_it_cannot_use(tmp_path):
    missing = str(tmp_path / "nfcinit.dll")
    run = subprocess.run([sys.executable, "-m", "nfcinit", "session", "--dll", missing],
                         capture_output=True, text=True, check=False, timeout=60)
    assert run.returncode == 4
    assert run.stdout == ""
    assert run.stderr.startswith(f"nfcinit: cannot load {missing}: ")
    assert run.stderr.count("\n") == 1


def def_exports():
    with open(os.environ["NFCINIT_DEF"], encoding="ascii") as source:
        return [(name, int(ordinal)) for name, ordinal in
                re.findall(r"^\s*(\?\S+)\s+@(\d+)", source.read(), re.MULTILINE)]


def test_the_names_and_ordinals_are_those_of_nfcinit_def():
    assert sorted((e.exported_name, e.ordinal) for e in nfcinit.EXPORTS) == sorted(def_exports())
    for export in nfcinit.EXPORTS:
        assert export.exported_name.startswith("?" + export.operation + "@@YG")


def test_python_m_nfcinit_session_traces_the_recorded_frames():
    run = subprocess.run(
        [sys.executable, "-m", "nfcinit", "session", "--trace",
         "--dll", os.environ["NFCINIT_TEST_LIBRARY"]],
        capture_output=True, text=True, check=False, timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stderr == ""
    with open(os.environ["NFCINIT_SESSION_TRACE"], encoding="ascii") as recorded:
        expected = frame_lines(recorded.read().splitlines())
    assert frame_lines(run.stdout.splitlines()) == expected
    assert "session: all 7 steps succeeded" in run.stdout


def test_python_m_nfcinit_session_stops_at_a_lost_reply():
    environment = dict(os.environ, NFCINIT_SIM="reply=none@3")
    run = subprocess.run(
        [sys.executable, "-m", "nfcinit", "session", "--dll", os.environ["NFCINIT_TEST_LIBRARY"]],
        capture_output=True, text=True, check=False, timeout=60, env=environment)
    assert run.returncode == 2
    assert "DEP_REQ: failed transfer (-1)" in run.stdout
    assert run.stderr == "nfcinit: session stopped at step 3 of 7 (exchange data (mode 0))\n"


def test_pip_installs_the_package_offline(tmp_path):
    source = tmp_path / "source"
    shutil.copytree(PACKAGE_SOURCE, source)  # pip builds in the tree it is given
    installed = tmp_path / "installed"
    pip = subprocess.run(
        [sys.executable, "-m", "pip", "install", "--no-build-isolation", "--no-deps",
         "--no-index", "--target", str(installed), str(source)],
        capture_output=True, text=True, check=False, timeout=120)
    assert pip.returncode == 0, pip.stdout + pip.stderr
    assert (installed / "nfcinit" / "py.typed").is_file()
    check = ("import nfcinit, os, sys; "
             "nfc = nfcinit.Nfcinit(os.environ['NFCINIT_TEST_LIBRARY']); "
             "print(nfcinit.__file__); print(nfc.dsl_req())")
    environment = dict(os.environ, PYTHONPATH=str(installed))
    run = subprocess.run([sys.executable, "-c", check], capture_output=True, text=True,
                         check=False, timeout=60, env=environment, cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    where, status = run.stdout.splitlines()
    assert where.startswith(str(installed)) and status == "34"


# ---- a 64-bit Python: nfcinit64.dll (docs/bridge.md) ----------------------

@pytest.mark.parametrize("platform, pointer_size, name", [
    ("win32", 4, "nfcinit.dll"),
    ("win32", 8, "nfcinit64.dll"),
    ("linux", 8, "nfcinit.dll"),   # natively a library with nfcinit.dll's names stands in
])
def test_the_dll_follows_the_platform_and_the_pointer_size(monkeypatch, platform, pointer_size,
                                                           name):
    monkeypatch.setattr(sys, "platform", platform)
    monkeypatch.setattr(_native, "_pointer_size", lambda: pointer_size)
    assert _native.host_variant().default_name == name


def test_a_64_bit_python_runs_the_session_by_nfcinit64s_names(as_64_bit, capsys):
    from nfcinit.__main__ import run_session
    # The frames, as the tracer beside the helper would see them: from the
    # module itself (a 64-bit binding has no trace of its own).
    configure("")
    library = os.environ["NFCINIT_TEST_LIBRARY"]
    lines = []
    hook = ctypes.CDLL(library)["Sim_Set_Trace"]
    hook.argtypes = (_native.TRACE_SINK, ctypes.c_void_p)
    hook.restype = None
    sink = _native.TRACE_SINK(lambda line, _context: lines.append(line.decode("ascii")))
    hook(sink, None)
    try:
        assert run_session(nfcinit.Nfcinit(library)) == 0
    finally:
        hook(_native.TRACE_SINK(), None)
    with open(os.environ["NFCINIT_SESSION_TRACE"], encoding="ascii") as recorded:
        assert frame_lines(lines) == frame_lines(recorded.read().splitlines())
    assert "session: all 7 steps succeeded" in capsys.readouterr().out


@pytest.mark.parametrize("bridge_reason, reason", [
    # The call did not reach nfcinit.dll: the bridge says why.
    ("nfcinit-bridge32.exe was not found beside nfcinit64.dll: C:\\app\\nfcinit-bridge32.exe",
     "nfcinit-bridge32.exe was not found beside nfcinit64.dll: C:\\app\\nfcinit-bridge32.exe"),
    # It did, and the module gave no reply: the library's own -1.
    ("", nfcinit.FAILURE_REASON),
])
def test_a_failed_transfer_carries_the_bridges_reason(as_64_bit, bridge_reason, reason):
    configure("reply=none")
    nfc = nfcinit.Nfcinit(os.environ["NFCINIT_TEST_LIBRARY"])
    set_bridge_error(bridge_reason)
    with pytest.raises(nfcinit.TransferFailed) as failure:
        nfc.dsl_req()
    assert failure.value.reason == reason
    assert str(failure.value) == f"DSL_REQ: failed transfer (-1): {reason}"


def test_a_64_bit_python_names_what_nfcinit64_needs_when_it_cannot_load(as_64_bit, tmp_path):
    with pytest.raises(nfcinit.LoadError,
                       match=r"\(nfcinit64.dll needs nfcinit-bridge32.exe, nfcinit.dll and "
                             r"ANTINTERFACE.DLL beside it\)$"):
        nfcinit.Nfcinit(str(tmp_path / "nfcinit64.dll"))
    with pytest.raises(nfcinit.LoadError, match=r"has no export \?Find_Target@@YAH.*"
                                                r"it is not nfcinit64.dll"):
        nfcinit.Nfcinit("libc.so.6")


def test_the_64_bit_names_and_ordinals_are_those_of_nfcinit64_def():
    with open(os.environ["NFCINIT_DEF64"], encoding="ascii") as source:
        listed = re.findall(r"^\s*([?A-Za-z]\S+)\s+@(\d+)", source.read(), re.MULTILINE)
    exported = [(e.exported_name, e.ordinal) for e in
                _native.EXPORTS_X64 + (_native.BRIDGE_ERROR_EXPORT,)]
    assert sorted(exported) == sorted((name, int(ordinal)) for name, ordinal in listed)
    for export in _native.EXPORTS_X64:
        assert export.exported_name.startswith("?" + export.operation + "@@YA")


def test_a_64_bit_python_says_in_one_line_why_it_cannot_trace(as_64_bit, capsys):
    from nfcinit.__main__ import main
    code = main(["session", "--trace", "--dll", os.environ["NFCINIT_TEST_LIBRARY"]])
    printed = capsys.readouterr()
    assert code == 4 and printed.out == ""
    assert printed.err.count("\n") == 1
    assert printed.err.startswith("nfcinit: a 64-bit Python cannot trace: the simulated module "
                                  "runs in nfcinit-bridge32.exe")
    assert "NFCINIT_TRACE_FILE" in printed.err and "32-bit Python" in printed.err


# ---- NFCINIT_ANTENNA: the module's own ANTINTERFACE.DLL, named by path ----

def pe_image(machine: int, characteristics: int) -> bytes:
    """The headers of a PE image, as far as the check reads them."""
    image = bytearray(512)
    image[:2] = b"MZ"
    image[0x3C:0x40] = (0x80).to_bytes(4, "little")
    image[0x80:0x84] = b"PE\0\0"
    image[0x84:0x86] = machine.to_bytes(2, "little")
    image[0x96:0x98] = characteristics.to_bytes(2, "little")
    return bytes(image)


# (what lies at the path named, its name, what the one line says after
# "<path> (named by NFCINIT_ANTENNA)"; None: it is taken).
ANTENNA_FILES = [
    (pe_image(0x014C, 0x2102), "ANTINTERFACE.DLL", None),
    (pe_image(0x014C, 0x2102), "antinterface.dll", None),
    (None, "ANTINTERFACE.DLL",
     " was not found; give the full path of the module's own ANTINTERFACE.DLL"),
    ("folder", "ANTINTERFACE.DLL", " is a folder, not a DLL; use the 32-bit ANTINTERFACE.DLL"),
    (b"not a DLL\r\n", "ANTINTERFACE.DLL", " is not a DLL at all; use the 32-bit ANTINTERFACE.DLL"),
    (pe_image(0x8664, 0x2022), "ANTINTERFACE.DLL",
     " is a 64-bit (x64) DLL; use the 32-bit ANTINTERFACE.DLL"),
    (pe_image(0x014C, 0x0102), "ANTINTERFACE.DLL",
     " is a program, not a DLL; use the 32-bit ANTINTERFACE.DLL"),
    (pe_image(0x014C, 0x2102), "vendor.dll",
     " is not called ANTINTERFACE.DLL, the name nfcinit.dll imports; name the module's own "
     "ANTINTERFACE.DLL"),
]


@pytest.mark.parametrize("content, name, wrong", ANTENNA_FILES)
@pytest.mark.parametrize("how", ["argument", "variable"])
def test_the_antenna_named_is_checked_before_anything_loads(monkeypatch, tmp_path, content, name,
                                                            wrong, how):
    monkeypatch.delenv("NFCINIT_ANTENNA", raising=False)
    named = tmp_path / name
    if content == "folder":
        named.mkdir()
    elif content is not None:
        named.write_bytes(content)
    argument = str(named) if how == "argument" else None
    if how == "variable":
        monkeypatch.setenv("NFCINIT_ANTENNA", str(named))
    library = os.environ["NFCINIT_TEST_LIBRARY"]
    if wrong is None:
        nfc = nfcinit.Nfcinit(library, antenna=argument)
        assert nfc.antenna == str(named)
        assert os.environ["NFCINIT_ANTENNA"] == str(named)  # the helper inherits it
    else:
        with pytest.raises(nfcinit.LoadError) as failure:
            nfcinit.Nfcinit(library, antenna=argument)
        assert str(failure.value) == f"{named} (named by NFCINIT_ANTENNA){wrong}"
        # a refused file is named to no helper started later
        assert os.environ.get("NFCINIT_ANTENNA") == (None if how == "argument" else str(named))


def test_python_m_nfcinit_names_the_antenna_it_cannot_use(tmp_path):
    missing = tmp_path / "ANTINTERFACE.DLL"
    run = subprocess.run([sys.executable, "-m", "nfcinit", "session", "--antenna", str(missing),
                          "--dll", os.environ["NFCINIT_TEST_LIBRARY"]],
                         capture_output=True, text=True, check=False, timeout=60)
    assert run.returncode == 4 and run.stdout == ""
    assert run.stderr == (f"nfcinit: {missing} (named by NFCINIT_ANTENNA) was not found; give the "
                          "full path of the module's own ANTINTERFACE.DLL\n")


def test_the_package_under_test_is_the_one_meant():
    # The sources natively; the tree pip installed from the release's
    # win_amd64 wheel in the windows build (NFCINIT_EXPECT_INSTALLED).
    expected = os.environ.get("NFCINIT_EXPECT_INSTALLED", str(PACKAGE_SOURCE / "src"))
    assert pathlib.Path(nfcinit.__file__).resolve().is_relative_to(pathlib.Path(expected).resolve())
