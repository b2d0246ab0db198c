"""The Python binding against the native test library (see
tests/bindings/decorated_exports.cpp), whose path CTest passes in
NFCINIT_TEST_LIBRARY, with the simulated module behind it."""

import ctypes
import os
from typing import Iterator, List

import pytest

import nfcinit


def frame_lines(lines: List[str]) -> List[str]:
    """The ">>> " and "<<< " lines of a trace: the frames, without their fields."""
    return [line for line in lines if line.startswith((">>> ", "<<< "))]


def configure(settings: str) -> None:
    """Applies the simulated module's settings and starts it afresh."""
    library = ctypes.CDLL(os.environ["NFCINIT_TEST_LIBRARY"])
    library.Test_Configure.argtypes = (ctypes.c_char_p,)
    library.Test_Configure.restype = ctypes.c_char_p
    problem = library.Test_Configure(settings.encode("ascii"))
    assert problem == b"", problem


def set_bridge_error(reason: str) -> None:
    """What the test library's Nfcinit_Bridge_Error says from now on."""
    library = ctypes.CDLL(os.environ["NFCINIT_TEST_LIBRARY"])
    library.Test_Set_Bridge_Error.argtypes = (ctypes.c_char_p,)
    library.Test_Set_Bridge_Error.restype = None
    library.Test_Set_Bridge_Error(reason.encode("utf-8"))


class Traced:
    """The binding, with every trace line of the simulated module kept."""

    def __init__(self) -> None:
        self.lines: List[str] = []
        self.nfc = nfcinit.Nfcinit(os.environ["NFCINIT_TEST_LIBRARY"])
        self.nfc.set_trace(self.lines.append)

    def frames(self) -> List[str]:
        return frame_lines(self.lines)


@pytest.fixture
def traced() -> Iterator[Traced]:
    configure("")
    binding = Traced()
    yield binding
    binding.nfc.close()


@pytest.fixture
def as_64_bit(monkeypatch: pytest.MonkeyPatch) -> Iterator[None]:
    """The binding as a 64-bit Python on Windows has it: nfcinit64.dll's
    names and its reason (the test library exports both sets of names)."""
    monkeypatch.setattr(nfcinit._native, "host_variant", lambda: nfcinit._native.VARIANT_64)
    set_bridge_error("")
    yield
    set_bridge_error("")
