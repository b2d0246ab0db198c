// The channel between nfcinit64.dll (in a 64-bit host) and
// nfcinit-bridge32.exe (its 32-bit helper): what the shared section holds,
// and how a call crosses it.  Both images compile this header, one for
// x86-64 and one for x86, so every field is a fixed-size integer or byte
// array at the same offset in both (the static_asserts below hold in both
// builds); nothing in it is a pointer.
//
// The host makes the section and the two events, none of them inheritable,
// and starts the helper, which inherits nothing, naming them on its
// command line:
//
//   nfcinit-bridge32.exe HOST-ID SECTION REQUEST-EVENT REPLY-EVENT
//
// the host's process id and the handles' values in the host, as decimal
// numbers.  The helper takes the handles from the host (docs/bridge.md).
// A call is one request and one reply:
//
//   host:    fills request, sets request_number to n     (handoff.h)
//   helper:  runs the operation in nfcinit.dll, fills reply,
//            sets reply_number to n
//
// Request 1 is the start: the helper answers it, before any operation, with
// its version and whether nfcinit.dll loaded (helper_state, reason).
#ifndef NFCINIT_BRIDGE_CHANNEL_H
#define NFCINIT_BRIDGE_CHANNEL_H

#include "nfcinit.h"

#ifndef NFCINIT_BRIDGE_VERSION
// The version both images carry, from nfcinit.h.  (A test fixture builds a
// helper of another version by defining it.)
#define NFCINIT_BRIDGE_VERSION \
  (NFCINIT_VERSION_MAJOR << 16 | NFCINIT_VERSION_MINOR << 8 | NFCINIT_VERSION_PATCH)
#endif

namespace nfcinit_bridge {

enum : unsigned {
  // The section's size and the header's layout never change, so that a
  // helper of any version can read the host's version and say its own.
  kSectionSize = 4096,
  kChannelMagic = 'n' | 'f' << 8 | 'c' << 16 | 'B' << 24,
  kThisVersion = NFCINIT_BRIDGE_VERSION,
  kStartRequest = 1,
  kReasonSize = 256,
  kBufferSize = 255,
};

// What the helper answered to the start request.
enum Helper_State : unsigned {
  kHelperStarting = 0,
  kHelperReady = 1,
  kHelperOtherVersion = 2,  // it is of helper_version, not host_version
  kHelperLoadFailed = 3,    // nfcinit.dll did not load: reason says why
};

// The helper's exit codes (docs/bridge.md).
enum Helper_Exit : unsigned {
  kExitQuit = 0,          // the host asked it to end
  kExitBadArguments = 2,  // its command line, or what it names, is not a channel
  kExitHostEnded = 3,     // the host process ended
  kExitNotStarted = 4,    // it answered the start with another version or a failed load
  kExitBadRequest = 5,    // a request named no operation
};

// Each operation by its ordinal in nfcinit.dll.
enum Operation : unsigned {
  // generated:begin bridge-operations-cpp (from facts/operations.toml; docs/testing.md)
  kFindTarget = 1,
  kDepReq = 2,
  kRlsReq = 3,
  kDslReq = 4,
  kWupReq = 5,
  kTarget = 6,
  // generated:end bridge-operations-cpp
  kQuit = 0xFFFF,
};

// The start of the section.  Each field says who writes it.
struct Header {
  unsigned magic;            // host: kChannelMagic
  unsigned host_version;     // host: its kThisVersion (major << 16 | minor << 8 | patch)
  unsigned helper_version;   // helper: its kThisVersion, in its answer to the start
  unsigned helper_state;     // helper: Helper_State
  unsigned request_number;   // host: the number of the request in the channel
  unsigned reply_number;     // helper: the number of the request it answered
  unsigned host_sleeping;    // host: 1 while it may be blocked on the reply event
  unsigned helper_sleeping;  // helper: 1 while it may be blocked on the request event
  char reason[kReasonSize];  // helper: why nfcinit.dll did not load (UTF-8, ends in 0)
};

struct Request {
  unsigned operation;  // Operation
  int handle;
  // The operation's unsigned char arguments, but a data block's count, in
  // the order of its parameters (facts/operations.toml).
  unsigned char arguments[8];
  unsigned char count;              // a data block's count, as the host gave it
  unsigned char has_buffer;         // 1: the host gave data (or a buffer to fill) that is not null
  unsigned char data[kBufferSize];  // the data block, when the library reads it
};

struct Reply {
  unsigned taken;                  // the number of the request the helper has begun to run
  int result;                      // the operation's result
  unsigned char out[kBufferSize];  // what the operation filled (Target's copy of the reply)
};

struct Channel {
  Header header;
  Request request;
  Reply reply;
};

static_assert(sizeof(Header) == 32 + kReasonSize, "the header is the same in every version");
static_assert(sizeof(Request) == 276 && sizeof(Reply) == 264,
              "both images see the same layout, with no pointer-sized field");
static_assert(sizeof(Channel) <= kSectionSize, "the channel fits the section");

}  // namespace nfcinit_bridge

#endif
