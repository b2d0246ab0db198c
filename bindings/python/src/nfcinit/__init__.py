"""nfcinit: the six operations of nfcinit.dll, for Python.

Each operation sends one command frame to the NFC module through the
antenna interface (ANTINTERFACE.DLL) and returns the module's status:
0 for success, or the module's own status code 1 to 255, as a value.
A failed transfer (the library's -1) raises TransferFailed.  Arguments
are checked before the call: values 0 to 255, data as bytes of at most
204 (Find_Target) or 208 (DEP_REQ) bytes.  A 64-bit Python loads
nfcinit64.dll, which runs them in nfcinit.dll through its 32-bit helper
(docs/bridge.md); when a call did not get there, TransferFailed says why.
Installed from a wheel, the package holds the DLL of its architecture.

    with Nfcinit(antenna="C:/Module/ANTINTERFACE.DLL") as nfc:
        status = nfc.find_target(0, 0, 0, 0, 0, 0, 0, 0)
        status, reply = nfc.target()
"""

import ctypes
from typing import Callable, Dict, Optional, Tuple, Union

from . import _native
from ._native import DEP_MAX_DATA, EXPORTS, FIND_TARGET_MAX_DATA, REPLY_SIZE, LoadError

__all__ = [
    "EXPORTS",
    "FIND_TARGET_MAX_DATA",
    "DEP_MAX_DATA",
    "REPLY_SIZE",
    "LoadError",
    "Nfcinit",
    "NfcinitError",
    "TransferFailed",
]

# generated:begin version-python (from include/nfcinit.h; docs/testing.md)
__version__ = "1.2.0"
# generated:end version-python

BytesLike = Union[bytes, bytearray, memoryview]

FAILED = -1
FAILURE_REASON = (
    "the frame was not taken whole, no reply came, the reply had no status, "
    "or another call was still inside the library")


class NfcinitError(Exception):
    """Base of the errors this package raises about the library."""


class TransferFailed(NfcinitError):
    """An operation returned -1.

    Attributes: operation (e.g. "DEP_REQ") and reason: what -1 means, or
    with nfcinit64.dll, when the call did not reach nfcinit.dll, the
    bridge's own reason (e.g. "nfcinit-bridge32.exe was not found beside
    nfcinit64.dll: C:\\app\\nfcinit-bridge32.exe").
    """

    def __init__(self, operation: str, reason: str = FAILURE_REASON) -> None:
        self.operation = operation
        self.reason = reason
        super().__init__(f"{operation}: failed transfer (-1): {reason}")


def _check_value(name: str, value: int, lowest: int = 0, highest: int = 255) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    if not lowest <= value <= highest:
        raise ValueError(f"{name} {value} is out of range; give {lowest} to {highest}")
    return value


def _data_buffer(name: str, data: BytesLike,
                 most: int) -> Tuple[int, Optional["ctypes.Array[ctypes.c_ubyte]"]]:
    if not isinstance(data, (bytes, bytearray, memoryview)):
        raise TypeError(f"{name} data must be bytes, not {type(data).__name__}")
    block = bytes(data)
    if len(block) > most:
        raise ValueError(
            f"{name}: {len(block)} data bytes do not fit the frame; give at most {most}")
    if not block:
        return 0, None
    return len(block), (ctypes.c_ubyte * len(block)).from_buffer_copy(block)


class Nfcinit:
    """nfcinit.dll, loaded from path (with ANTINTERFACE.DLL beside it), or when
    not given the one this package holds (the win32 wheel's), else
    "nfcinit.dll" from the folders Python searches: its own, System32, and
    those added with os.add_dll_directory.  A 64-bit Python loads
    nfcinit64.dll the same way (the win_amd64 wheel's), with
    nfcinit-bridge32.exe and nfcinit.dll beside it.  With the handle that
    every call passes to the antenna interface (a signed 32-bit value,
    default 0).

    antenna: the full path of the module's own ANTINTERFACE.DLL when it is
    not beside nfcinit.dll (a wheel's folder never holds it); it sets
    NFCINIT_ANTENNA for the process, which names it otherwise.

    Raises LoadError when the library cannot be loaded or lacks an
    operation, or the ANTINTERFACE.DLL named is missing, not a 32-bit DLL
    or not called so.  The library's two frame areas are shared by the
    whole process, so calls must not overlap (an overlapping call fails).
    """

    def __init__(self, path: Optional[str] = None, handle: int = 0,
                 antenna: Optional[str] = None) -> None:
        variant = _native.host_variant()
        self.handle = _check_value("handle", handle, -(2**31), 2**31 - 1)
        self.antenna = _native.prepare_antenna(antenna, variant)
        if path is None and _native._is_windows():
            path = _native.bundled_library(variant)
        self.path = path if path is not None else variant.default_name
        self._variant = variant
        self._library = _native.open_library(path, variant)
        self._functions: Dict[str, Callable[..., int]] = _native.bind(self._library, self.path,
                                                                      variant)
        self._bridge_error: Optional[Callable[[], str]] = (
            _native.bind_bridge_error(self._library, self.path) if variant.bridged else None)
        # nfcinit64.dll's module lives in the helper, out of this process.
        self._trace_hook = None if variant.bridged else _native.find_trace_hook(self._library)
        self._sink: Optional[object] = None

    def __enter__(self) -> "Nfcinit":
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def close(self) -> None:
        """Stops the trace; ctypes keeps the library loaded for the process."""
        if self._sink is not None:
            self.set_trace(None)

    def _result(self, operation: str, result: int) -> int:
        if result == FAILED:
            reason = self._bridge_error() if self._bridge_error is not None else ""
            raise TransferFailed(operation, reason or FAILURE_REASON)
        return result

    def find_target(self, p1: int, p2: int, p3: int, p4: int, p5: int, p6: int, p7: int,
                    p8: int, data: BytesLike = b"") -> int:
        """Asks the module to look for a target; returns its status."""
        values = [_check_value(f"P{i + 1}", p) for i, p in enumerate((p1, p2, p3, p4, p5, p6, p7, p8))]
        count, buffer = _data_buffer("Find_Target", data, FIND_TARGET_MAX_DATA)
        return self._result("Find_Target",
                            self._functions["Find_Target"](self.handle, *values, count, buffer))

    def dep_req(self, mode: int, p1: int, p2: int, data: BytesLike = b"") -> int:
        """Exchanges data with the target (mode 0: code 03, else 04); returns its status."""
        values = [_check_value(name, value) for name, value in (("MODE", mode), ("P1", p1), ("P2", p2))]
        count, buffer = _data_buffer("DEP_REQ", data, DEP_MAX_DATA)
        return self._result("DEP_REQ", self._functions["DEP_REQ"](self.handle, *values, count, buffer))

    def rls_req(self, p1: int, p2: int) -> int:
        """Releases the target; returns the module's status."""
        return self._result("RLS_REQ", self._functions["RLS_REQ"](
            self.handle, _check_value("P1", p1), _check_value("P2", p2)))

    def dsl_req(self) -> int:
        """Deselects the target; returns the module's status."""
        return self._result("DSL_REQ", self._functions["DSL_REQ"](self.handle))

    def wup_req(self) -> int:
        """Wakes the target up; returns the module's status."""
        return self._result("WUP_REQ", self._functions["WUP_REQ"](self.handle))

    def target(self) -> Tuple[int, bytes]:
        """Queries the module about the target.

        Returns (status, reply): on status 0 the whole reply as the library
        copied it out (length byte, byte 1, status, data: as many bytes as
        the length byte says); on any other status, empty bytes.
        """
        out = (ctypes.c_ubyte * REPLY_SIZE)()
        status = self._result("Target", self._functions["Target"](self.handle, out))
        if status != 0:
            return status, b""
        return status, bytes(out[:out[0]])

    @property
    def can_trace(self) -> bool:
        """Whether the antenna interface behind the library is the simulated module."""
        return self._trace_hook is not None

    def set_trace(self, sink: Optional[Callable[[str], None]]) -> None:
        """Sends each trace line of the simulated module (">>> 08 21 03 ...",
        the frame's fields, "<<< 03 00 00", the reply's fields) to sink; None
        stops it.  Raises NfcinitError when the module is not the simulated one."""
        if self._trace_hook is None and self._variant.bridged:
            raise NfcinitError(
                "a 64-bit Python cannot trace: the simulated module runs in "
                "nfcinit-bridge32.exe, out of this process's reach; trace its frames with the "
                "tracing ANTINTERFACE.DLL beside the helper (NFCINIT_TRACE_FILE), or run a "
                "32-bit Python")
        if self._trace_hook is None:
            raise NfcinitError(
                "the antenna interface behind the library is not the simulated module "
                "and cannot trace frames")
        if sink is None:
            self._trace_hook(_native.TRACE_SINK(), None)
            self._sink = None
            return

        def deliver(line: bytes, _context: object) -> None:
            sink(line.decode("ascii", "replace"))

        self._sink = _native.TRACE_SINK(deliver)  # kept alive while the module holds it
        self._trace_hook(self._sink, None)
