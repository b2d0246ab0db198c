// memcpy and memset for the CRT-free DLL.  The library copies the caller's
// data and Target's reply with the compiler's memcpy, and the compiler may
// emit calls to either function for struct copies and zero-fills; without a
// C runtime nothing else provides them.
//
// Both are a single string instruction: on current x86 processors
// `rep movsb` / `rep stosb` move a few hundred bytes about as fast as any
// loop of wide moves, in a fraction of the code.  No loop here may be
// written in C++: a compiler that recognises a copy loop turns it back into
// a call of memcpy, which here would be this function calling itself.  The
// targets that compile this file are freestanding for the same reason.
// Windows enters every function with the direction flag clear, so the
// instructions run upwards.
#if defined(_WIN32)

typedef __SIZE_TYPE__ size_t;

#if defined(_MSC_VER) && !defined(__clang__)
extern "C" void __movsb(unsigned char* destination, const unsigned char* source, size_t count);
extern "C" void __stosb(unsigned char* destination, unsigned char value, size_t count);
#pragma intrinsic(__movsb, __stosb)
#endif

extern "C" void* memcpy(void* destination, const void* source, size_t count) {
#if defined(_MSC_VER) && !defined(__clang__)
  __movsb(static_cast<unsigned char*>(destination), static_cast<const unsigned char*>(source),
          count);
#else
  void* to = destination;
  const void* from = source;
  __asm__ volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
#endif
  return destination;
}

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
