"""The six operations of nfcinit.dll as ctypes declares them.

nfcinit.dll exports them under MSVC-decorated C++ names, in the
standard-call convention of 32-bit Windows (``ctypes.WinDLL``), at fixed
ordinals.  A 64-bit Python loads nfcinit64.dll instead, which runs the same
operations in nfcinit.dll through its 32-bit helper nfcinit-bridge32.exe,
under the names a 64-bit host has for them, and which says why a call did
not reach nfcinit.dll (docs/bridge.md).  Elsewhere a library with the same
names and the platform's own convention (``ctypes.CDLL``) stands in;
nfcinit's tests use one.
"""

import ctypes
import os
import struct
import sys
from typing import Any, Callable, Dict, NamedTuple, Optional, Tuple

Byte = ctypes.c_ubyte
BytePointer = ctypes.POINTER(ctypes.c_ubyte)


class Export(NamedTuple):
    """One operation: its name, exported name, ordinal and C parameter types."""

    operation: str
    exported_name: str
    ordinal: int
    parameters: Tuple[Any, ...]


# The data limits and Target's buffer size; each operation's C parameter
# types (int __stdcall OPERATION(int handle, ...): bytes by value, data and
# Target's 255-byte reply buffer as unsigned char*); and the exports, in
# the order of src/nfcinit.def.  Written from facts/operations.toml
# (docs/testing.md says how), never by hand.
# generated:begin exports-python (from facts/operations.toml; docs/testing.md)
FIND_TARGET_MAX_DATA = 204
DEP_MAX_DATA = 208
REPLY_SIZE = 255

# int __stdcall OPERATION(int handle, ...), by the operations' names.
_PARAMETERS: Dict[str, Tuple[Any, ...]] = {
    "Find_Target": (ctypes.c_int, Byte, Byte, Byte, Byte, Byte, Byte, Byte, Byte, Byte,
                    BytePointer),
    "DEP_REQ": (ctypes.c_int, Byte, Byte, Byte, Byte, BytePointer),
    "RLS_REQ": (ctypes.c_int, Byte, Byte),
    "DSL_REQ": (ctypes.c_int,),
    "WUP_REQ": (ctypes.c_int,),
    "Target": (ctypes.c_int, BytePointer),
}

EXPORTS: Tuple[Export, ...] = (
    Export("Find_Target", "?Find_Target@@YGHHEEEEEEEEEPAE@Z", 1, _PARAMETERS["Find_Target"]),
    Export("DEP_REQ", "?DEP_REQ@@YGHHEEEEPAE@Z", 2, _PARAMETERS["DEP_REQ"]),
    Export("RLS_REQ", "?RLS_REQ@@YGHHEE@Z", 3, _PARAMETERS["RLS_REQ"]),
    Export("DSL_REQ", "?DSL_REQ@@YGHH@Z", 4, _PARAMETERS["DSL_REQ"]),
    Export("WUP_REQ", "?WUP_REQ@@YGHH@Z", 5, _PARAMETERS["WUP_REQ"]),
    Export("Target", "?Target@@YGHHPAE@Z", 6, _PARAMETERS["Target"]),
)
# generated:end exports-python

# nfcinit64.dll, for a 64-bit Python on Windows (docs/bridge.md): the same
# operations by the names of bridge/nfcinit64.def, and its C function that
# says why a call did not reach nfcinit.dll.
# generated:begin x64-exports-python (from facts/operations.toml; docs/testing.md)
EXPORTS_X64: Tuple[Export, ...] = (
    Export("Find_Target", "?Find_Target@@YAHHEEEEEEEEEPEAE@Z", 1, _PARAMETERS["Find_Target"]),
    Export("DEP_REQ", "?DEP_REQ@@YAHHEEEEPEAE@Z", 2, _PARAMETERS["DEP_REQ"]),
    Export("RLS_REQ", "?RLS_REQ@@YAHHEE@Z", 3, _PARAMETERS["RLS_REQ"]),
    Export("DSL_REQ", "?DSL_REQ@@YAHH@Z", 4, _PARAMETERS["DSL_REQ"]),
    Export("WUP_REQ", "?WUP_REQ@@YAHH@Z", 5, _PARAMETERS["WUP_REQ"]),
    Export("Target", "?Target@@YAHHPEAE@Z", 6, _PARAMETERS["Target"]),
)
BRIDGE_ERROR_EXPORT = Export("Nfcinit_Bridge_Error", "Nfcinit_Bridge_Error", 7, ())
# generated:end x64-exports-python

# The simulated module's trace hook (a C name, cdecl):
#   void Sim_Set_Trace(void (*sink)(const char* line, void* context), void* context)
TRACE_SINK = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_void_p)


class Variant(NamedTuple):
    """Which DLL a Python of this pointer size loads, and by which names."""

    default_name: str
    exports: Tuple[Export, ...]
    # nfcinit64.dll: its Nfcinit_Bridge_Error says why a call that returned -1
    # did not reach nfcinit.dll; and what must stand beside it.
    bridged: bool
    companions: str


VARIANT_32 = Variant("nfcinit.dll", EXPORTS, False, "ANTINTERFACE.DLL")
VARIANT_64 = Variant("nfcinit64.dll", EXPORTS_X64, True,
                     "nfcinit-bridge32.exe, nfcinit.dll and ANTINTERFACE.DLL")

DEFAULT_NAME = VARIANT_32.default_name


class LoadError(OSError):
    """nfcinit.dll (or nfcinit64.dll, or what stands in for it) cannot be used."""


def _is_windows() -> bool:
    return sys.platform == "win32"


def _pointer_size() -> int:
    return struct.calcsize("P")


def host_variant() -> Variant:
    """nfcinit64.dll in a 64-bit Python on Windows; nfcinit.dll in a 32-bit
    one, and elsewhere (where a library with nfcinit.dll's names stands in)."""
    return VARIANT_64 if _is_windows() and _pointer_size() == 8 else VARIANT_32


def bundled_library(variant: Variant) -> Optional[str]:
    """The variant's DLL inside this package, as a wheel for Windows installs
    it (nfcinit.dll in the win32 wheel; nfcinit64.dll, with
    nfcinit-bridge32.exe and nfcinit.dll, in the win_amd64 one), or None."""
    bundled = os.path.join(os.path.dirname(os.path.abspath(__file__)), variant.default_name)
    return bundled if os.path.isfile(bundled) else None


def open_library(path: Optional[str], variant: Variant = VARIANT_32) -> ctypes.CDLL:
    """Loads the library at path (None: the variant's DLL bundled in this
    package, else searched for): WinDLL on Windows (stdcall in 32-bit; x64
    has one convention), CDLL elsewhere."""
    try:
        if _is_windows():
            if path is None:
                path = bundled_library(variant)
            # Python looks a bare name up only in its own folder, System32
            # and the folders of os.add_dll_directory; a path it takes whole,
            # with what the DLL needs looked for beside it, but only as a full one.
            return ctypes.WinDLL(variant.default_name if path is None else os.path.abspath(path))
        if path is None:
            raise LoadError(
                f"give the path of the library: {variant.default_name} exists for Windows only")
        return ctypes.CDLL(path)
    except OSError as error:
        shown = variant.default_name if path is None else path
        raise LoadError(f"cannot load {shown}: {error} ({variant.default_name} needs "
                        f"{variant.companions} beside it)") from error


def _address(function: Any) -> Optional[int]:
    return ctypes.cast(function, ctypes.c_void_p).value


def bind(library: ctypes.CDLL, path: str,
         variant: Variant = VARIANT_32) -> Dict[str, Callable[..., int]]:
    """The six operations of library by the variant's decorated names, typed.

    On Windows each ordinal must lead to the same function as its name.
    """
    functions: Dict[str, Callable[..., int]] = {}
    for export in variant.exports:
        try:
            function = library[export.exported_name]
        except AttributeError as error:
            raise LoadError(
                f"{path} has no export {export.exported_name}: it is not "
                f"{variant.default_name}, or not one with all six operations") from error
        if _is_windows():
            by_ordinal = library[export.ordinal]
            if _address(by_ordinal) != _address(function):
                raise LoadError(
                    f"{path}: {export.exported_name} and ordinal {export.ordinal} lead to "
                    f"different functions: it is not {variant.default_name}")
        function.argtypes = export.parameters
        function.restype = ctypes.c_int
        functions[export.operation] = function
    return functions


def bind_bridge_error(library: ctypes.CDLL, path: str) -> Callable[[], str]:
    """nfcinit64.dll's Nfcinit_Bridge_Error, as a function giving its text."""
    try:
        function = library[BRIDGE_ERROR_EXPORT.exported_name]
    except AttributeError as error:
        raise LoadError(f"{path} has no export {BRIDGE_ERROR_EXPORT.exported_name}: it is not "
                        f"{VARIANT_64.default_name}") from error
    function.argtypes = ()
    function.restype = ctypes.c_char_p

    def reason() -> str:
        text = function()
        return text.decode("utf-8", "replace") if text else ""
    return reason


# The environment variable that names the module's own ANTINTERFACE.DLL,
# written from include/nfcinit_loader.h (docs/testing.md says how).
# generated:begin antenna-variable-python
ANTENNA_VARIABLE = "NFCINIT_ANTENNA"
# generated:end antenna-variable-python


def _examine(path: str) -> Optional[str]:
    """What is wrong with the file at path as the module's 32-bit DLL, read
    from its headers as nfcinit_loader.h reads them; None when nothing is."""
    use = "; use the 32-bit ANTINTERFACE.DLL"
    if os.path.isdir(path):
        return "is a folder, not a DLL" + use
    if not os.path.isfile(path):
        return "was not found; give the full path of the module's own ANTINTERFACE.DLL"
    with open(path, "rb") as source:
        head = source.read(4096)
    if len(head) < 64 or head[:2] != b"MZ":
        return "is not a DLL at all" + use
    pe = struct.unpack_from("<I", head, 0x3C)[0]
    if pe + 24 > len(head) or head[pe:pe + 4] != b"PE\0\0":
        return "is not a DLL at all" + use
    machine, = struct.unpack_from("<H", head, pe + 4)
    characteristics, = struct.unpack_from("<H", head, pe + 22)
    if not characteristics & 0x2000:
        return "is a program, not a DLL" + use
    if machine == 0x8664:
        return "is a 64-bit (x64) DLL" + use
    if machine != 0x014C:
        return "is a DLL for another machine, not 32-bit x86" + use
    return None


def prepare_antenna(antenna: Optional[str], variant: Variant) -> Optional[str]:
    """The module's own ANTINTERFACE.DLL, named by its path (antenna, or
    NFCINIT_ANTENNA), for a package folder that does not hold it: checked;
    then NFCINIT_ANTENNA names its full path for the process and so for the
    helper of a 64-bit Python, and in a 32-bit Python on Windows it is loaded
    before nfcinit.dll, whose import of ANTINTERFACE.DLL then binds to it.
    Its full path, or None when nothing names one; LoadError when it cannot
    be used, and then the environment is as it was."""
    named = antenna or os.environ.get(ANTENNA_VARIABLE, "")
    if not named:
        return None
    full = os.path.abspath(named)
    shown = f"{full} (named by {ANTENNA_VARIABLE})"
    wrong = _examine(full)
    if wrong is not None:
        raise LoadError(f"{shown} {wrong}")
    if os.path.basename(full).upper() != "ANTINTERFACE.DLL":
        raise LoadError(f"{shown} is not called ANTINTERFACE.DLL, the name nfcinit.dll imports; "
                        "name the module's own ANTINTERFACE.DLL")
    if _is_windows() and not variant.bridged:
        try:
            ctypes.WinDLL(full)
        except OSError as error:
            raise LoadError(f"{shown} cannot be loaded: {error}") from error
    os.environ[ANTENNA_VARIABLE] = full
    return full


def find_trace_hook(library: ctypes.CDLL) -> Optional[Callable[..., None]]:
    """Sim_Set_Trace of the simulated module, or None when another antenna
    interface is behind the library: linked into the library itself, or in
    the ANTINTERFACE.DLL that nfcinit.dll loaded."""
    candidates = [library]
    if _is_windows():
        try:
            candidates.append(ctypes.CDLL("ANTINTERFACE.DLL"))
        except OSError:
            pass
    for candidate in candidates:
        try:
            hook = candidate["Sim_Set_Trace"]
        except AttributeError:
            continue
        hook.argtypes = (TRACE_SINK, ctypes.c_void_p)
        hook.restype = None
        return hook
    return None
