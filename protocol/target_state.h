// The simulated module's view of its target, as its Target reply carries
// it: shared by the module, which keeps it, and the decoder, which names it.
#ifndef NFCINIT_PROTOCOL_TARGET_STATE_H
#define NFCINIT_PROTOCOL_TARGET_STATE_H

#include <cstddef>

// What the module knows about the target it works with.  kNotFound and
// kReleased both mean "no target in hand"; they differ only in how the
// module got there.
enum class Target_State : unsigned char {
  kNotFound = 0,
  kActive = 1,      // found by Find_Target
  kDeselected = 2,  // by DSL_REQ
  kWoken = 3,       // by WUP_REQ after DSL_REQ
  kReleased = 4,    // by RLS_REQ; Find_Target may find a target again
};

// Identifiers of targets in the field hold 1 to 10 bytes.
enum : std::size_t { kMaxIdentifier = 10 };

#endif
