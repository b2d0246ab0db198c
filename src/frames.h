// The two frame areas every operation shares, and the one exchange with the
// module.  Internal to the library: everything here lives in namespace
// nfcinit, so that only the six operations are global names.
#ifndef NFCINIT_FRAMES_H
#define NFCINIT_FRAMES_H

namespace nfcinit {

enum {
  kTxFrameSize = 213,
  // Ant_Recv is offered 255 bytes, so the reply area holds 255: no reply can
  // land past it, and a copy bounded by its length byte cannot read past it.
  kRxFrameSize = 255,
  kReplyMaximum = 255,
  kTransferWait = 500,
  // length, echo, status: a shorter reply carries no status.
  kReplyHeaderSize = 3,
};

enum {
  kGroupRequest = 0x21,
  kGroupQuery = 0x20,
};

extern unsigned char Tx_Frame[kTxFrameSize];
extern unsigned char Rx_Frame[kRxFrameSize];

// Set while an operation owns the areas.  Overlapping calls are the
// caller's error; this turns them into NFCINIT_FAILED instead of a mixed-up
// frame.
//
// A plain bool under the compiler's __atomic builtins rather than a
// std::atomic<bool>: the DLL links no C or C++ runtime, and <atomic> is a
// header of the standard library, which src/ does not use.  The builtins
// compile to a single exchange or store on every target, with nothing to
// link.
extern bool Library_Busy;

// Claims both areas for the calling operation.  False when another call is
// still inside the library; the caller must then return NFCINIT_FAILED
// without touching either area.  Inline, like the helpers below: they are
// on every call's path, and each is a handful of instructions.
inline bool Enter_Library() { return !__atomic_exchange_n(&Library_Busy, true, __ATOMIC_ACQUIRE); }

// Releases the areas and passes result through, so an operation can end
// with `return Leave_Library(...)`.
inline int Leave_Library(int result) {
  __atomic_store_n(&Library_Busy, false, __ATOMIC_RELEASE);
  return result;
}

// Writes the common header: length, group, code.
inline void Put_Header(unsigned char length, unsigned char group, unsigned char code) {
  Tx_Frame[0] = length;
  Tx_Frame[1] = group;
  Tx_Frame[2] = code;
}

#if defined(__SSE2__)
// kBlocks 16-byte blocks, each one load and one store in place.
template <__SIZE_TYPE__ kBlocks>
inline void Move_Blocks(unsigned char* to, const unsigned char* from) {
#pragma GCC unroll 8
  for (__SIZE_TYPE__ i = 0; i < kBlocks; ++i) __builtin_memcpy(to + 16 * i, from + 16 * i, 16);
}

// A copy of count bytes, span < count <= 2 span (span = 16 kBlocks): the
// first span bytes and the last, which overlap.
template <__SIZE_TYPE__ kBlocks>
inline void Move_Ends(unsigned char* to, const unsigned char* from, unsigned int count) {
  const __SIZE_TYPE__ last = count - 16 * kBlocks;
  Move_Blocks<kBlocks>(to, from);
  Move_Blocks<kBlocks>(to + last, from + last);
}
#endif

// Copies count bytes (count may be 0 with from null) with the compiler's
// own memcpy, in place.
//   - From 16 bytes on, with SSE2 in the instruction set (every x86-64
//     build): straight runs of 16-byte blocks from both ends, with no loop,
//     quicker natively than a call of the C library's memcpy or GCC's own
//     expansion of a copy of unknown length (rep movsq): docs/performance.md,
//     "What the figures show".  Without SSE2 (the 32-bit DLL) each block
//     would be four moves, so the copy is left to memcpy: crt_memory.cpp's,
//     which uses SSE2 itself.
//   - Below 16 bytes, in every build: two moves of 8 or 4 bytes that
//     overlap, or for 1 to 3 bytes the first, the middle and the last.
inline void Copy_Bytes(unsigned char* to, const unsigned char* from, unsigned int count) {
  if (count >= 16) {
#if defined(__SSE2__)
    if (count > 128) return Move_Ends<8>(to, from, count);
    if (count > 64) return Move_Ends<4>(to, from, count);
    if (count > 32) return Move_Ends<2>(to, from, count);
    return Move_Ends<1>(to, from, count);
#else
    __builtin_memcpy(to, from, count);
    return;
#endif
  }
  if (count >= 8) {
    __builtin_memcpy(to, from, 8);
    __builtin_memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    __builtin_memcpy(to, from, 4);
    __builtin_memcpy(to + count - 4, from + count - 4, 4);
  } else if (count != 0) {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
}

// Sends frame (as many bytes as its length byte says) and receives the
// reply.  0 on success, NFCINIT_FAILED when either transfer failed.
int Exchange(int handle, unsigned char* frame, unsigned char* reply);

// Exchanges Tx_Frame and turns the outcome into the operation's result:
// NFCINIT_FAILED, or the reply's status 0..255.
int Request_Status(int handle);

}  // namespace nfcinit

#endif
