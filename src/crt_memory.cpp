// memcpy and memset for the CRT-free DLL.  The library copies the caller's
// data and Target's reply with the compiler's memcpy, and the compiler may
// emit calls to either function for struct copies and zero-fills; without a
// C runtime nothing else provides them.
//
// A compiler that recognises a copy or fill loop turns it into a call of
// memcpy or memset, which here would be the function calling itself: the
// targets that compile this file are freestanding for that reason, and the
// functions below keep their loops out of the compiler's sight.
#if defined(_WIN32)

typedef __SIZE_TYPE__ size_t;

#if defined(_MSC_VER) && !defined(__clang__)
extern "C" void __movsb(unsigned char* destination, const unsigned char* source, size_t count);
extern "C" void __stosb(unsigned char* destination, unsigned char value, size_t count);
#pragma intrinsic(__movsb, __stosb)
#endif

#if defined(_MSC_VER) && !defined(__clang__)

extern "C" void* memcpy(void* destination, const void* source, size_t count) {
  __movsb(static_cast<unsigned char*>(destination), static_cast<const unsigned char*>(source),
          count);
  return destination;
}

#else

namespace {

// A fixed-size copy, which the compiler always expands in place, never as
// a call.
template <size_t kSize>
inline void Move(unsigned char* to, const unsigned char* from) {
  __builtin_memcpy(to, from, kSize);
}

}  // namespace

// Short copies are what the library makes (at most 255 bytes), and there
// a string instruction pays a start-up cost of some ten nanoseconds.  So:
// whole 16-byte blocks, then the last 16 bytes once more, overlapping what
// is already copied; below 16 bytes, two overlapping moves of half the
// size or less.  no_builtin keeps the compiler from seeing the block loop
// as a copy and calling memcpy for it: this function itself.  SSE2 (which
// every processor that runs 32-bit Windows 8 or later has, and which
// MSVC's x86 compiler assumes by default) makes each block one 16-byte move.
extern "C" __attribute__((no_builtin("memcpy"), target("sse2"))) void* memcpy(void* destination,
                                                                              const void* source,
                                                                              size_t count) {
  unsigned char* to = static_cast<unsigned char*>(destination);
  const unsigned char* from = static_cast<const unsigned char*>(source);
  if (count >= 16) {
    for (size_t at = 0; at + 16 < count; at += 16) Move<16>(to + at, from + at);
    Move<16>(to + count - 16, from + count - 16);
  } else if (count >= 8) {
    Move<8>(to, from);
    Move<8>(to + count - 8, from + count - 8);
  } else if (count >= 4) {
    Move<4>(to, from);
    Move<4>(to + count - 4, from + count - 4);
  } else if (count != 0) {
    // 1 to 3 bytes: the first, the middle and the last (some the same).
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
  return destination;
}

#endif

// memset is never on a hot path (the library itself does not call it): one
// string instruction, which Windows runs upwards (every function is
// entered with the direction flag clear).
extern "C" void* memset(void* destination, int value, size_t count) {
#if defined(_MSC_VER) && !defined(__clang__)
  __stosb(static_cast<unsigned char*>(destination), static_cast<unsigned char>(value), count);
#else
  void* to = destination;
  __asm__ volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
#endif
  return destination;
}

#endif
