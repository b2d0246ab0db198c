// A stand-in for the native library, which planted_faults.py builds as
// libnfcinit.so and libnfcinit.a are built: the operations, each one
// transfer.  Each PLANT_ macro adds one fault that check_symbols.py must
// name.
#include "nfcinit.h"
#if __has_include("antinterface.h")
#include "antinterface.h"
#endif
#ifdef PLANT_ALLOCATION
#include <cstdlib>
#endif

namespace {
// 03 21 07: a whole frame, sent, then the reply read into the same bytes.
int Exchange(int handle) {
  unsigned char frame[255] = {0x03, 0x21, 0x07};
  return Ant_Send(handle, 3, frame, 500) == 3 ? Ant_Recv(handle, 255, frame, 500) : -1;
}
}  // namespace

// Each operation, one transfer; PLANT_NO_<OPERATION> leaves it out.
// generated:begin fixture-operations-cpp (from facts/operations.toml; docs/testing.md)
#ifndef PLANT_NO_FIND_TARGET
int Find_Target(int handle, unsigned char, unsigned char, unsigned char, unsigned char,
                unsigned char, unsigned char, unsigned char, unsigned char, unsigned char,
                unsigned char*) {
  return Exchange(handle);
}
#endif
#ifndef PLANT_NO_DEP_REQ
int DEP_REQ(int handle, unsigned char, unsigned char, unsigned char, unsigned char,
            unsigned char*) {
  return Exchange(handle);
}
#endif
#ifndef PLANT_NO_RLS_REQ
int RLS_REQ(int handle, unsigned char, unsigned char) { return Exchange(handle); }
#endif
#ifndef PLANT_NO_DSL_REQ
int DSL_REQ(int handle) { return Exchange(handle); }
#endif
#ifndef PLANT_NO_WUP_REQ
int WUP_REQ(int handle) { return Exchange(handle); }
#endif
#ifndef PLANT_NO_TARGET
int Target(int handle, unsigned char*) { return Exchange(handle); }
#endif
// generated:end fixture-operations-cpp

#ifdef PLANT_VISIBLE_HELPER
__attribute__((visibility("default"))) unsigned char* Transmit_Area() {
  static unsigned char area[213];
  return area;
}
#endif
#ifdef PLANT_ALLOCATION
void* Reply_Area() { return std::malloc(255); }
#endif
