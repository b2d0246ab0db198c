#!/usr/bin/env python3
"""Writes the seed corpus of nfcinit_fuzz into corpus/ beside this file.

Each seed is a short, readable scenario in the target's input layout (see
operations_fuzz.cpp); the fuzzer mutates from there.  Rerun after a change
of that layout.
"""
import pathlib
import struct

FIND_TARGET, DEP_REQ, RLS_REQ, DSL_REQ, WUP_REQ, TARGET = range(6)
CALL_BACK_IN = 0x80
SEND_SHORT, SEND_LONG, SEND_ANY = 5, 6, 7
RECV_ZERO, RECV_ANY = 2, 3


BYTE_ARGUMENTS = {FIND_TARGET: 8, DEP_REQ: 3, RLS_REQ: 2}


def call(op, handle=7, args=(), count=None, data=b"", null=False):
    args = bytes(args).ljust(BYTE_ARGUMENTS.get(op, 0), b"\0")
    out = bytes([op]) + struct.pack(">i", handle) + args
    if op in (FIND_TARGET, DEP_REQ):
        count = len(data) if count is None else count
        out += bytes([count, int(null)])
        if not null:
            out += bytes(data)
    elif op == TARGET:
        out += bytes([int(null)])
    return out


def send(how=0, value=None, callback=b""):
    out = bytes([how]) + callback
    if how & 7 == SEND_ANY:
        out += struct.pack(">i", value)
    return out


def recv(reply, how=0, value=None, callback=b""):
    out = bytes([how]) + callback + bytes([len(reply)]) + bytes(reply)
    if how & 3 == RECV_ANY:
        out += struct.pack(">i", value)
    return out


OK = recv([3, 0, 0])
FILL = bytes(range(256))

SEEDS = {
    "find_target": call(FIND_TARGET, args=(1, 0x12, 0x80, 0xA7, 0x55, 0x3C, 0x25, 0xF6),
                        data=b"\xaa\xbb") + send() + OK,
    "find_target_full": call(FIND_TARGET, data=FILL[:204]) + send() + OK,
    "find_target_too_long": call(FIND_TARGET, data=FILL[:205]),
    "find_target_null_data": call(FIND_TARGET, count=3, null=True),
    "dep_req": call(DEP_REQ, args=(0, 0x11, 0x22), data=b"\xaa\xbb\xcc") + send() +
               recv([3, 0, 0x80]),
    "dep_req_full": call(DEP_REQ, args=(1, 0, 0xFF), data=FILL[:208]) + send() + OK,
    "dep_req_too_long": call(DEP_REQ, data=FILL[:209]),
    "dep_req_null_empty": call(DEP_REQ, count=0, null=True) + send() + OK,
    "rls_req": call(RLS_REQ, args=(1, 2)) + send() + recv([3, 0, 0xFF]),
    "dsl_req_send_short": call(DSL_REQ) + send(SEND_SHORT),
    "wup_req_send_negative": call(WUP_REQ) + send(SEND_ANY, -5),
    "wup_req_recv_fails": call(WUP_REQ) + send() + recv([], RECV_ANY, -1),
    "dsl_req_recv_nothing": call(DSL_REQ) + send() + recv([], RECV_ZERO),
    "dsl_req_two_byte_reply": call(DSL_REQ) + send() + recv([2, 0]),
    "target": call(TARGET) + send() + recv([5, 0x7E, 0, 0xAA, 0xBB]),
    "target_status": call(TARGET) + send() + recv([3, 0, 0x6A]),
    "target_longest_reply": call(TARGET) + send() + recv([255, 1, 0] + list(FILL[3:255])),
    "target_length_past_reply": call(TARGET) + send() + recv([200, 0, 0]),
    "target_null_out": call(TARGET, null=True),
    "call_back_in_during_send": call(DEP_REQ, data=b"\x01\x02\x03\x04") +
                                send(CALL_BACK_IN, callback=call(DSL_REQ)) + OK,
    "call_back_in_during_recv": call(TARGET) + send() +
                                recv([4, 0, 0, 9], CALL_BACK_IN, callback=call(TARGET)),
    "stale_reply_then_short": call(TARGET) + send() + recv([6, 0, 0, 1, 2, 3]) +
                              call(RLS_REQ, args=(0, 0)) + send() + recv([1]) +
                              call(TARGET) + send() + recv([], RECV_ZERO),
}


def main():
    corpus = pathlib.Path(__file__).resolve().parent / "corpus"
    corpus.mkdir(exist_ok=True)
    for old in corpus.iterdir():
        old.unlink()
    for name, seed in SEEDS.items():
        (corpus / name).write_bytes(seed)
    print(f"{len(SEEDS)} seeds in {corpus}")


if __name__ == "__main__":
    main()
