"""python -m nfcinit session [--dll PATH] [--antenna PATH] [--handle N] [--trace]

The command-line host's session through the Python binding: find a
target, query it, exchange data (mode 0), deselect, wake, exchange again
(mode 1), release; it stops at the first step that does not succeed.
--trace prints every frame both ways (the simulated module's trace).
Exit codes as the command-line host's: 0 success, 1 a module status,
2 a failed transfer, 3 a usage error, 4 the library cannot be used.
"""

import argparse
import sys
from typing import Callable, List, Optional, Sequence, Tuple

from . import LoadError, Nfcinit, NfcinitError, TransferFailed

Step = Tuple[str, str, Callable[[Nfcinit], int]]

# "hello", then "world": each echo is easy to tell from the other.
SESSION: List[Step] = [
    ("find a target", "Find_Target", lambda nfc: nfc.find_target(0, 0, 0, 0, 0, 0, 0, 0)),
    ("query it", "Target", lambda nfc: nfc.target()[0]),
    ("exchange data (mode 0)", "DEP_REQ", lambda nfc: nfc.dep_req(0, 0, 0, b"hello")),
    ("deselect it", "DSL_REQ", lambda nfc: nfc.dsl_req()),
    ("wake it", "WUP_REQ", lambda nfc: nfc.wup_req()),
    ("exchange data again (mode 1)", "DEP_REQ", lambda nfc: nfc.dep_req(1, 0, 0, b"world")),
    ("release it", "RLS_REQ", lambda nfc: nfc.rls_req(0, 0)),
]


def _result_line(operation: str, status: int) -> str:
    if status == 0:
        return f"{operation}: success (0)"
    return f"{operation}: module status 0x{status:02x} ({status})"


def run_session(nfc: Nfcinit) -> int:
    """Runs the session, printing each step and result; returns the exit code."""
    for number, (what, operation, call) in enumerate(SESSION, start=1):
        print(f"session: {what}")
        try:
            status = call(nfc)
        except TransferFailed as failure:
            print(failure)
            code = 2
        else:
            print(_result_line(operation, status))
            code = 0 if status == 0 else 1
        if code != 0:
            sys.stdout.flush()
            print(f"nfcinit: session stopped at step {number} of {len(SESSION)} ({what})",
                  file=sys.stderr)
            return code
    print(f"session: all {len(SESSION)} steps succeeded")
    return 0


def main(arguments: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python -m nfcinit",
                                     description="nfcinit.dll through the Python binding")
    parser.add_argument("command", choices=["session"], help="what to run")
    parser.add_argument("--dll", metavar="PATH",
                        help="the nfcinit.dll to load (nfcinit64.dll in a 64-bit Python)")
    parser.add_argument("--antenna", metavar="PATH",
                        help="the module's own ANTINTERFACE.DLL, when it is not beside the "
                             "library (sets NFCINIT_ANTENNA)")
    parser.add_argument("--handle", type=lambda text: int(text, 0), default=0,
                        help="the handle passed to the antenna interface (default 0)")
    parser.add_argument("--trace", action="store_true", help="print every frame both ways")
    try:
        options = parser.parse_args(arguments)
    except SystemExit as exit_request:
        return 0 if exit_request.code == 0 else 3
    try:
        nfc = Nfcinit(options.dll, options.handle, antenna=options.antenna)
        if options.trace:
            nfc.set_trace(print)
    except (LoadError, NfcinitError, ValueError) as error:
        print(f"nfcinit: {error}", file=sys.stderr)
        return 4 if not isinstance(error, ValueError) else 3
    with nfc:
        return run_session(nfc)


if __name__ == "__main__":
    sys.exit(main())
