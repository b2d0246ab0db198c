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
