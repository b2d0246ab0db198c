// The simulator's settings: which targets are in the field and which
// faults to inject.  Hosts give them in the NFCINIT_SIM environment
// variable, tests through Sim_Configure (simulator.h); both use the syntax
// of Settings_Table() below, which `nfcinit help settings` shows and
// docs/simulated-module.md lists (its table is generated from this one).
#ifndef NFCINIT_SIM_SETTINGS_H
#define NFCINIT_SIM_SETTINGS_H

#include <optional>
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
  // What a receive that gets its reply returns; none: the count of bytes
  // it wrote.
  std::optional<int> recv_result;
  bool trace = false;
  std::string replay;  // the recording to answer from; "" for none
  // replay-timing: each recorded reply delay times this; 0 for replies at
  // once, as without the setting.
  double replay_scale = 0;
};

enum { kMaxTargets = 16, kMaxDelayMs = 60000, kMaxRecvResult = 65535 };

// One setting: how it is written and what it does, for the help and the
// docs (`code` in backquotes, which plain text leaves out), and how its
// value is read.
struct Setting {
  std::string name;     // "send"
  std::string syntax;   // "send=refuse or send=short"; without = it takes no value
  std::string meaning;  // what it does to the transfers
  // Reads the value (what follows '='; "" for a setting without one) into
  // settings; returns "" or what is wrong and how to write it instead.
  std::string (*parse)(std::string_view value, Sim_Settings* settings);
  bool Takes_Value() const { return syntax.find('=') != std::string::npos; }
};

// Every setting, in the order the help and the docs list them.
const std::vector<Setting>& Settings_Table();

// What holds for all of them: separators, @N, each setting once.
extern const char* const kSettingsRules;

// Parses text into settings (the defaults for an empty text).  Returns ""
// on success, otherwise what is wrong and how to write it instead.
std::string Parse_Settings(std::string_view text, Sim_Settings* settings);

#endif
