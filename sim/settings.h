// The simulator's settings: which targets are in the field and which
// faults to inject.  Hosts give them in the NFCINIT_SIM environment
// variable, tests through Sim_Configure (simulator.h); both use the syntax
// below, documented in sim/README.md.
//
//   targets=a1b2c3d4,0102030405   identifiers in the field, in order
//   targets=none                  an empty field
//   send=refuse | send=short      Ant_Send takes nothing / one byte too few
//   reply=none | reply=short      no reply / a two-byte reply without status
//   delay=MS                      each reply takes MS ms; past the wait it
//                                 never comes
//   trace                         trace every frame on standard error
//   replay=FILE                   answer from a recorded trace (replay.h);
//                                 only delay and trace go with it
//
// A fault may end in @N to hit only the Nth exchange (the Nth Ant_Send).
// Items are separated by ';' or spaces.
#ifndef NFCINIT_SIM_SETTINGS_H
#define NFCINIT_SIM_SETTINGS_H

#include <string>
#include <string_view>
#include <vector>

#include "hex.h"

enum class Send_Fault { kNone, kRefuse, kShort };
enum class Reply_Fault { kNone, kNoReply, kShort };

// The exchange a fault hits: every one, or only the Nth (from 1).
struct Fault_Timing {
  int only_exchange = 0;  // 0: every exchange
  bool Hits(int exchange) const { return only_exchange == 0 || only_exchange == exchange; }
};

struct Sim_Settings {
  std::vector<Bytes> targets = {{0xa1, 0xb2, 0xc3, 0xd4}};
  Send_Fault send_fault = Send_Fault::kNone;
  Fault_Timing send_timing;
  Reply_Fault reply_fault = Reply_Fault::kNone;
  Fault_Timing reply_timing;
  int delay_ms = 0;
  Fault_Timing delay_timing;
  bool trace = false;
  std::string replay;  // the recording to answer from; "" for none
};

enum { kMaxTargets = 16, kMaxDelayMs = 60000 };

// Parses text into settings (the defaults for an empty text).  Returns ""
// on success, otherwise what is wrong and how to write it instead.
std::string Parse_Settings(std::string_view text, Sim_Settings* settings);

#endif
