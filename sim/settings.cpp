#include "settings.h"

#include <algorithm>

#include "simulated_module.h"
#include "time_scale.h"

namespace {

bool Is_Separator(char c) { return c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Empty pieces are dropped, so "a,,b" gives just a and b; a caller that wants to reject them must
// look before splitting. The views returned point into text.
std::vector<std::string_view> Split(std::string_view text, bool (*separator)(char)) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  // Runs one step past the last character, so that the end of the text closes the last piece as a
  // separator would: "a,b" yields a at i = 1 and b at i = 3.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || separator(text[i])) {
      if (i > start) items.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return items;
}

// A decimal number from 0 to maximum; -1 for anything else.
int Parse_Decimal(std::string_view text, int maximum) {
  // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
  // overflow. Leading zeros count towards the nine.
  if (text.empty() || text.size() > 9) return -1;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= maximum ? value : -1;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string Parse_Targets(std::string_view value, Sim_Settings* settings) {
  // Drops the default target first, so the identifiers given replace it instead of joining it, and
  // "none" leaves the field empty.
  settings->targets.clear();
  if (value == "none") return "";
  // Has to come before Split, which would silently swallow the empty identifier in "a1,,b2" and
  // shift the positions of those after it.
  if (!value.empty() &&
      (value.front() == ',' || value.back() == ',' || value.find(",,") != std::string_view::npos))
    return "targets: an empty identifier in " + Quoted(value) +
           "; separate identifiers with single commas";
  const std::vector<std::string_view> identifiers = Split(value, [](char c) { return c == ','; });
  // With stray commas already refused, only an empty value gets here without identifiers.
  if (identifiers.empty())
    return "targets: no identifier given; write targets=none for an empty field";
  if (identifiers.size() > kMaxTargets)
    return "targets: " + std::to_string(identifiers.size()) +
           " targets given; the field holds at most " + std::to_string(kMaxTargets);
  for (const std::string_view identifier : identifiers) {
    Bytes bytes;
    if (Parse_Hex(identifier, &bytes) != Hex_Error::kNone || bytes.empty() ||
        bytes.size() > kMaxIdentifier)
      return "targets: " + Quoted(identifier) +
             " is not an identifier; give 1 to 10 bytes in hex, e.g. targets=a1b2c3d4,0102030405";
    settings->targets.push_back(bytes);
  }
  return "";
}

// Splits "short@3" into "short" and the timing.
std::string Parse_Timing(std::string_view key, std::string_view* value, Fault_Timing* timing) {
  // The first @ counts, so in "short@2@3" the rest is "2@3", which is no decimal number and is
  // refused.
  const std::size_t at = value->find('@');
  if (at == std::string_view::npos) return "";
  const int exchange = Parse_Decimal(value->substr(at + 1), 1000000);
  // Catches both -1 for something that is no number and a plain 0, which in Fault_Timing would
  // mean every exchange.
  if (exchange < 1)
    return std::string(key) + ": " + Quoted(value->substr(at)) +
           " does not name an exchange; write @N with N from 1, e.g. " + std::string(key) + "=" +
           std::string(value->substr(0, at)) + "@2";
  // From "short@3" this keeps 3 and then cuts the value down to "short". Without an @ neither is
  // touched, and the fault hits every exchange.
  timing->only_exchange = exchange;
  *value = value->substr(0, at);
  return "";
}

std::string Parse_Send(std::string_view value, Sim_Settings* settings) {
  // Goes first because it strips the @N from value; the comparisons below match whole words and
  // would refuse "refuse@2".
  std::string error = Parse_Timing("send", &value, &settings->send_timing);
  if (!error.empty()) return error;
  if (value == "refuse") {
    settings->send_fault = Send_Fault::kRefuse;
  } else if (value == "short") {
    settings->send_fault = Send_Fault::kShort;
  } else {
    return "send: " + Quoted(value) + " is not a send fault; give refuse or short (optionally @N)";
  }
  return "";
}

// The word "none" asks for a fault, kNoReply. It is not Reply_Fault::kNone, which stands for no
// fault and is what remains when the setting is left out.
std::string Parse_Reply(std::string_view value, Sim_Settings* settings) {
  std::string error = Parse_Timing("reply", &value, &settings->reply_timing);
  if (!error.empty()) return error;
  if (value == "none") {
    settings->reply_fault = Reply_Fault::kNoReply;
  } else if (value == "short") {
    settings->reply_fault = Reply_Fault::kShort;
  } else {
    return "reply: " + Quoted(value) + " is not a reply fault; give none or short (optionally @N)";
  }
  return "";
}

std::string Parse_Delay(std::string_view value, Sim_Settings* settings) {
  std::string error = Parse_Timing("delay", &value, &settings->delay_timing);
  if (!error.empty()) return error;
  // A bad number stores -1 here before the check, which does no harm because Parse_Settings fills
  // a local copy and drops it on an error.
  settings->delay_ms = Parse_Decimal(value, kMaxDelayMs);
  if (settings->delay_ms < 0)
    return "delay: " + Quoted(value) + " is not a delay; give milliseconds from 0 to " +
           std::to_string(kMaxDelayMs) + " (optionally @N)";
  return "";
}

// Takes no @N: the value goes to Parse_Decimal whole, and the @ in "0@2" makes it fail.
std::string Parse_Recv_Result(std::string_view value, Sim_Settings* settings) {
  const int result = Parse_Decimal(value, kMaxRecvResult);
  if (result < 0)
    return "recv-result: " + Quoted(value) + " is not a result; give N from 0 to " +
           std::to_string(kMaxRecvResult) + ", e.g. recv-result=0";
  // The field is optional, so a given 0 stays distinct from no setting at all.
  settings->recv_result = result;
  return "";
}

// The value is unused but must be there to fit Setting::parse; Parse_Item has already refused
// "trace=...".
std::string Parse_Trace(std::string_view /*value*/, Sim_Settings* settings) {
  settings->trace = true;
  return "";
}

// recorded, or recorded,xF.
std::string Parse_Replay_Timing(std::string_view value, Sim_Settings* settings) {
  const std::string_view recorded = "recorded";
  double scale = 1;
  const bool valid = value.substr(0, recorded.size()) == recorded &&
                     (value.size() == recorded.size() ||
                      (value[recorded.size()] == ',' &&
                       Parse_Time_Scale(value.substr(recorded.size() + 1), &scale)));
  if (!valid)
    return "replay-timing: " + Quoted(value) +
           " is not a timing; write replay-timing=recorded, or with a scale: "
           "replay-timing=recorded,x2 (each delay twice as long as recorded; " +
           kTimeScaleForms + ")";
  settings->replay_scale = scale;
  return "";
}

std::string Parse_Replay(std::string_view value, Sim_Settings* settings) {
  // An empty name means no recording in Sim_Settings, so letting it through would quietly switch
  // replay off.
  if (value.empty()) return "replay: no file given; write replay=FILE";
  settings->replay = std::string(value);
  return "";
}

// "targets, send, reply, delay, recv-result, trace, replay and replay-timing"
std::string Setting_Names() {
  const std::vector<Setting>& table = Settings_Table();
  std::string names;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i > 0) names += i + 1 == table.size() ? " and " : ", ";
    names += table[i].name;
  }
  return names;
}

// One item of the settings as written: KEY, KEY=VALUE or KEY="VALUE".
struct Item {
  std::string_view key;
  bool has_value = false;
  std::string_view value;    // without its quotes
  bool quoted = false;       // a value in double quotes
  bool after_space = false;  // parted from the item before by spaces or tabs alone
  std::size_t end = 0;       // where it ends in the text
};

bool Is_Space(char c) { return c == ' ' || c == '\t'; }

// Reads the value that starts at text[start], quoted or not, into item,
// up to item->end; "" or what is wrong with its quotes.
std::string Read_Value(std::string_view text, std::size_t start, Item* item) {
  const std::string key(item->key);
  item->has_value = true;
  if (start < text.size() && text[start] == '"') {
    // The next double quote closes the value, as there is no escape for one inside it. Separators
    // before it, even ; and line breaks, belong to the value.
    const std::size_t closing = text.find('"', start + 1);
    if (closing == std::string_view::npos)
      return key + ": the value's opening \" has no closing \"; write " + key + "=\"VALUE\"";
    item->quoted = true;
    item->value = text.substr(start + 1, closing - start - 1);
    item->end = closing + 1;
    if (item->end < text.size() && !Is_Separator(text[item->end]))
      return key + ": the closing \" must end the value; write " + key + "=\"VALUE\"";
    return "";
  }
  item->end = start;
  while (item->end < text.size() && !Is_Separator(text[item->end])) ++item->end;
  item->value = text.substr(start, item->end - start);
  return "";
}

// Splits text into its items; "" or what is wrong with a quote.  A double
// quote stands right after '=' and at the end of its value, nowhere else:
//   replay="C:\My traces\a.trace" delay=20
//   -> replay, C:\My traces\a.trace (quoted); delay, 20
std::string Split_Items(std::string_view text, std::vector<Item>* items) {
  // Starts false, so the first item never counts as following a space. After an item it turns
  // true, and one ; or line break before the next item makes it false until then.
  bool spaces_only = false;  // the separators since the last item
  for (std::size_t at = 0; at < text.size();) {
    if (Is_Separator(text[at])) {
      spaces_only = spaces_only && Is_Space(text[at]);
      ++at;
      continue;
    }
    Item item;
    item.after_space = spaces_only;
    item.end = at;
    while (item.end < text.size() && !Is_Separator(text[item.end]) && text[item.end] != '=')
      ++item.end;
    item.key = text.substr(at, item.end - at);
    if (item.end < text.size() && text[item.end] == '=') {
      // Also moves item.end past the '=', so the loop advances even when the key is empty, as in
      // "=5".
      std::string error = Read_Value(text, item.end + 1, &item);
      if (!error.empty()) return error;
    }
    const std::string_view written = text.substr(at, item.end - at);
    if (!item.quoted && written.find('"') != std::string_view::npos)
      return Quoted(written) +
             ": a double quote stands only around a whole value; write KEY=\"VALUE\"";
    items->push_back(item);
    at = item.end;
    spaces_only = true;
  }
  return "";
}

const Setting* Find_Setting(std::string_view key) {
  for (const Setting& setting : Settings_Table())
    if (setting.name == key) return &setting;
  return nullptr;
}

// Whether items[i] is no setting but what follows a space in the unquoted
// value before it, as in replay=C:\My traces\a.trace; then *message says
// so, with the value as it should have been written.
bool Continues_A_Value(std::string_view text, const std::vector<Item>& items, std::size_t i,
                       std::string* message) {
  // A known name ends the run: in "replay=a.trace trace" the second item is the trace setting, not
  // more of the file name.
  const auto Continues = [&items](std::size_t j) {
    return items[j].after_space && !items[j].has_value && Find_Setting(items[j].key) == nullptr;
  };
  if (i == 0 || !Continues(i) || !items[i - 1].has_value || items[i - 1].quoted) return false;
  std::size_t last = i;
  while (last + 1 < items.size() && Continues(last + 1)) ++last;
  const Item& valued = items[i - 1];
  // Works only for an unquoted value, which ends exactly at item.end. For replay=C:\My
  // traces\a.trace the value ends at 12 and is 5 long, so it starts at 7, and the 20 characters up
  // to the end of the last item give the whole path.
  const std::size_t value_start = valued.end - valued.value.size();
  const std::string key(valued.key);
  *message = key + ": the value " + Quoted(valued.value) + " ends at the space before " +
             Quoted(items[i].key) + "; put a value that holds spaces in double quotes: " + key +
             "=\"" + std::string(text.substr(value_start, items[last].end - value_start)) + "\"";
  return true;
}

std::string Parse_Item(const Item& item, Sim_Settings* settings, std::vector<std::string>* seen) {
  const std::string key(item.key);
  for (const std::string& earlier : *seen)
    if (earlier == key) return key + ": given twice; give each setting once";
  // Parse_Settings reads this list again for the settings that cannot go with replay.
  seen->push_back(key);

  const Setting* setting = Find_Setting(key);
  if (setting == nullptr)
    return "unknown setting " + Quoted(key) + "; the settings are " + Setting_Names();
  if (!setting->Takes_Value() && item.has_value)
    return key + ": takes no value; write just " + setting->syntax;
  if (setting->Takes_Value() && !item.has_value)
    return Quoted(key) + " has no value; write " + key + "=VALUE";
  return setting->parse(item.value, settings);
}

}  // namespace

const std::vector<Setting>& Settings_Table() {
  static const std::vector<Setting> table = {
      {"targets", "targets=ID,ID,... or targets=none",
       "the identifiers of the targets in the field, in order, each 1 to " +
           std::to_string(kMaxIdentifier) +
           " bytes of hex (written as `nfcinit` reads bytes: `a1b2c3d4`, `a1:b2:c3:d4`), at most " +
           std::to_string(kMaxTargets) + " targets; `none`: an empty field. `Find_Target`'s P1 " +
           "picks one by position. Default: one target, `" +
           Hex_Bytes(Sim_Settings().targets.front()) + "`",
       &Parse_Targets},
      {"send", "send=refuse or send=short",
       "`refuse`: `Ant_Send` takes nothing and returns -1, and no reply follows; `short`: "
       "`Ant_Send` takes one byte less than the frame and returns that count, and the module "
       "answers the shortened frame (status `11`)",
       &Parse_Send},
      {"reply", "reply=none or reply=short",
       "`none`: `Ant_Recv` gets no reply and returns -1 (the module still acted on the frame); "
       "`short`: the reply is cut to two bytes, `02` and the echo, without a status",
       &Parse_Reply},
      {"delay", "delay=MS",
       "each reply comes after MS milliseconds (0 to " + std::to_string(kMaxDelayMs) +
           "); when MS is longer than the wait (the library's is 500), `Ant_Recv` waits out "
           "the wait and returns -1",
       &Parse_Delay},
      {"recv-result", "recv-result=N",
       "`Ant_Recv` returns N (0 to " + std::to_string(kMaxRecvResult) +
           ") whenever it gets its reply, instead of the number of bytes it wrote, as modules "
           "that return 0 for success do; a receive that gets no reply still returns -1",
       &Parse_Recv_Result},
      {"trace", "trace",
       "every transfer is traced on standard error, for any host, in the trace format "
       "(docs/trace-format.md)",
       &Parse_Trace},
      {"replay", "replay=FILE",
       "each transfer is answered from the recorded trace in FILE instead, and the first "
       "departure from it fails with one line (docs/tracer.md); only `delay`, `replay-timing` "
       "and `trace` go with it",
       &Parse_Replay},
      {"replay-timing", "replay-timing=recorded or replay-timing=recorded,xF",
       "with `replay`: each receive gets its reply as long after its send as the recording "
       "shows (from the send to the thread's next call after the receive, as `trace stats` "
       "times replies), times F (`x2` twice as long, `x0.5` half; 0.01 to 100); a reply "
       "that comes later than the receive's wait fails it (-1) once the wait is over, as "
       "on the hardware. Without it every reply comes at once",
       &Parse_Replay_Timing},
  };
  return table;
}

// Written by hand, unlike the table: a change to the separators, the quoting, the @N or the
// once-only rule in the functions above must be carried over here.
const char* const kSettingsRules =
    "Items are separated by `;` or spaces, and each setting is given once. A value that holds "
    "spaces or `;` goes in double quotes, the whole value: `replay=\"C:\\My traces\\a.trace\"`. "
    "A fault (`send`, `reply`, `delay`) may end in `@N` to hit only the Nth exchange (the Nth "
    "`Ant_Send` since the settings took effect), e.g. `reply=none@3`.";

std::string Parse_Settings(std::string_view text, Sim_Settings* settings) {
  Sim_Settings parsed;
  std::vector<Item> items;
  std::string error = Split_Items(text, &items);
  if (!error.empty()) return error;
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (Continues_A_Value(text, items, i, &error)) return error;
    error = Parse_Item(items[i], &parsed, &seen);
    if (!error.empty()) return error;
  }
  // The recording decides what the module answers.
  const auto Given = [&seen](const char* key) {
    return std::find(seen.begin(), seen.end(), key) != seen.end();
  };
  for (const char* key : {"targets", "send", "reply", "recv-result"}) {
    if (!parsed.replay.empty() && Given(key))
      return std::string("replay: the recording gives every answer; ") + key +
             " cannot be combined with it (only delay, replay-timing and trace can)";
  }
  if (Given("replay-timing") && parsed.replay.empty())
    return "replay-timing: it times the answers of a recording; give replay=FILE too";
  if (Given("replay-timing") && Given("delay"))
    return "replay-timing: the recording gives every delay; delay cannot be combined with it";
  *settings = parsed;
  return "";
}
