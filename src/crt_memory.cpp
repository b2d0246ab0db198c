// memcpy and memset for the CRT-free DLL: the compiler may emit calls to
// them (struct copies, zero-fills) even in freestanding code, and without a
// C runtime nothing else provides them.  Byte loops are enough for the few
// hundred bytes this library ever moves.
#if defined(_WIN32)

typedef __SIZE_TYPE__ size_t;

extern "C" void* memcpy(void* destination, const void* source, size_t count) {
  unsigned char* to = static_cast<unsigned char*>(destination);
  const unsigned char* from = static_cast<const unsigned char*>(source);
  for (size_t i = 0; i < count; ++i) to[i] = from[i];
  return destination;
}

extern "C" void* memset(void* destination, int value, size_t count) {
  unsigned char* to = static_cast<unsigned char*>(destination);
  for (size_t i = 0; i < count; ++i) to[i] = static_cast<unsigned char>(value);
  return destination;
}

#endif
