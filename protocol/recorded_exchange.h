// One exchange of a recording, a send and the receive after it, as the
// library sees it: the result it gives for them, and how a reply read
// again compares with the recorded one.  `nfcinit run --from-trace`
// expects these of each call it repeats; replay=FILE hands the library the
// recorded reply and result, from which the library itself gives the same.
#ifndef NFCINIT_PROTOCOL_RECORDED_EXCHANGE_H
#define NFCINIT_PROTOCOL_RECORDED_EXCHANGE_H

#include <string>

#include "trace_format.h"

struct Recorded_Exchange {
  const Traced_Transfer* send = nullptr;
  const Traced_Transfer* recv = nullptr;  // null: the library did not receive
};

// Why the library gives -1 for an exchange, in the order it checks.
enum class Exchange_Failure {
  kNone,           // the reply's status is the result
  kSendFailed,     // the send returned a negative result
  kSendNotWhole,   // it returned another count than the frame's length
  kNoReceive,      // no receive followed the send
  kReceiveFailed,  // the receive returned a negative result
  kNoStatus,       // the reply's length byte is below 3
};

// "send failed", "send not whole", ...: as `trace stats` lists them.
const char* Exchange_Failure_Name(Exchange_Failure failure);

Exchange_Failure Failure_Of(const Recorded_Exchange& exchange);

// The library's rule (src/exchange.cpp): -1 for a send that did not take
// the whole frame, a missing or failed receive (a negative result) or a
// reply whose length byte is below 3 (no status); otherwise the status,
// byte 2.  The count a receive returned is not used.  The library clears
// the reply's header before each receive, so a header byte the record
// does not show reads as 00:
//   result=0 shown=length <<< 05 07 00 aa bb    0
//   result=2 shown=result <<< 05 07             0 (byte 2 left at 00)
//   result=0 shown=none                         -1 (length byte 00)
int Library_Result(const Recorded_Exchange& exchange);

// How read, the reply a host read after the same receive, differs from the
// recorded one, field by field (frame_fields.h: "reply to DEP_REQ data
// byte 4: expected 70, got 6f (byte 7)"); "" when it does not.  Only
// what the record shows counts: all of the reply (shown=length, maximum),
// its first bytes (shown=result of earlier writers), or nothing at all (a
// receive that returned 0 or more with shown=none).
std::string Reply_Difference(const Trace_Transfer& recorded, const Bytes& read);

#endif
