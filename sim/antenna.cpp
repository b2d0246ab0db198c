#include "antenna.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>
#endif

#include "commands.h"
#include "devtool_names.h"
#include "replay.h"
#include "settings.h"
#include "simulated_module.h"
#include "simulator.h"
#include "time_scale.h"
#include "trace_format.h"

namespace {

constexpr char kSettingsVariable[] = NFCINIT_SIM_VARIABLE;

using Clock = std::chrono::steady_clock;

struct Antenna {
  bool configured = false;
  std::string settings_error;  // not empty: every transfer fails
  Sim_Settings settings;
  Simulated_Module module{{}};
  Replay replay;
  bool reply_pending = false;
  Bytes pending_reply;
  int exchanges = 0;  // sends since the settings took effect
  bool clock_started = false;
  Clock::time_point first_transfer;
  Sim_Trace_Sink sink = nullptr;
  void* sink_context = nullptr;
  bool version_traced = false;
  Clock::time_point last_send;  // when the last Ant_Send was called, for replay-timing
};

// One module per process, like the one module behind the antenna
// interface.  Callers take turns, as the library makes its own callers do:
// a host may call Ant_Send and Ant_Recv from several threads at once, and
// each call then waits until the one before it has finished (its trace
// record, delay and all).
Antenna& The_Antenna() {
  static Antenna antenna;
  return antenna;
}

std::mutex g_turns;

void Report(const std::string& line) {
  (void)std::fprintf(stderr, "nfcinit simulator: %s\n", line.c_str());
}

void Apply(Antenna& antenna, std::string_view text) {
  antenna.configured = true;
  antenna.settings_error = Parse_Settings(text, &antenna.settings);
  if (antenna.settings_error.empty() && !antenna.settings.replay.empty())
    antenna.settings_error = antenna.replay.Load(antenna.settings.replay);
  if (!antenna.settings_error.empty()) antenna.settings = Sim_Settings();
  antenna.module = Simulated_Module(antenna.settings.targets);
  antenna.reply_pending = false;
  antenna.pending_reply.clear();
  antenna.exchanges = 0;
  antenna.clock_started = false;
}

// The environment is read once, at the first transfer of the process.
void Configure_Once(Antenna& antenna) {
  if (antenna.configured) return;
  const char* text = std::getenv(kSettingsVariable);
  Apply(antenna, text != nullptr ? text : "");
  if (!antenna.settings_error.empty())
    Report(std::string("bad ") + kSettingsVariable + " setting: " + antenna.settings_error +
           "; every transfer fails until it is fixed");
}

bool Tracing(const Antenna& antenna) { return antenna.sink != nullptr || antenna.settings.trace; }

void Write_Trace_Line(const Antenna& antenna, const char* line) {
  if (antenna.sink != nullptr) {
    antenna.sink(line, antenna.sink_context);
  } else if (antenna.settings.trace) {
    (void)std::fprintf(stderr, "%s\n", line);
  }
}

// Each trace starts with its version line.
void Trace(Antenna& antenna, const std::string& line) {
  if (!antenna.version_traced) {
    antenna.version_traced = true;
    Write_Trace_Line(antenna, kTraceVersionLine);
  }
  Write_Trace_Line(antenna, line.c_str());
}

std::uint32_t Thread_Id() {
#ifdef _WIN32
  return GetCurrentThreadId();
#else
  // A pid_t: positive, and no more than 2^22 where Linux allows most.
  return static_cast<std::uint32_t>(syscall(SYS_gettid));
#endif
}

// A transfer as the trace records it, timed from the first transfer.
Trace_Transfer Start_Transfer(Antenna& antenna, Trace_Call call, int handle, unsigned int size,
                              int wait) {
  const Clock::time_point now = Clock::now();
  if (!antenna.clock_started) {
    antenna.clock_started = true;
    antenna.first_transfer = now;
  }
  Trace_Transfer transfer;
  transfer.call = call;
  transfer.micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now - antenna.first_transfer).count();
  transfer.thread = Thread_Id();
  transfer.handle = handle;
  transfer.size = size;
  transfer.wait = wait;
  return transfer;
}

void Trace_Record(Antenna& antenna, const Trace_Transfer& transfer,
                  const std::vector<std::string>& notes) {
  if (!Tracing(antenna)) return;
  for (const std::string& line : Trace_Record_Lines(transfer, Reply_Meanings::kSimulated, notes))
    Trace(antenna, line);
}

// A line the host should see even without the trace: on standard error,
// and as a note of the record.
void Fail_Loudly(const std::string& line, std::vector<std::string>* notes) {
  Report(line);
  notes->push_back(line);
}

// Sleeps until then, however the system's sleeps fall short.
void Pause_Until(Clock::time_point then) {
  for (Clock::time_point now = Clock::now(); now < then; now = Clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(then - now).count();
#ifdef _WIN32
    Sleep(static_cast<DWORD>((left + 999) / 1000));
#else
    timespec pause{static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000L};
    (void)nanosleep(&pause, nullptr);
#endif
  }
}

void Pause_Milliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
#ifdef _WIN32
  Sleep(static_cast<DWORD>(milliseconds));
#else
  timespec pause{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0) {
  }
#endif
}

const char* const kBadSettings = "the simulator's settings are bad (see NFCINIT_SIM above)";

std::string Which_Exchange(int exchange) { return "exchange " + std::to_string(exchange); }

// The module's side of a send; fills notes with what the trace should say.
int Module_Send(Antenna& antenna, unsigned int length, const Bytes& frame, int exchange,
                std::vector<std::string>* notes) {
  const Sim_Settings& settings = antenna.settings;
  Bytes taken = frame;
  int result = static_cast<int>(std::min<unsigned int>(length, 0x7FFFFFFF));
  if (settings.send_timing.Hits(exchange) && settings.send_fault != Send_Fault::kNone) {
    const std::string which = ", " + Which_Exchange(exchange) + ")";
    if (settings.send_fault == Send_Fault::kRefuse) {
      notes->push_back("not taken (send=refuse" + which);
      return -1;
    }
    if (length == 0) {
      notes->push_back("not taken: an empty frame cannot fall short (send=short" + which);
      return -1;
    }
    // The module gets a frame one byte short, and answers that.
    taken.resize(std::min<std::size_t>(taken.size(), length - 1));
    result = static_cast<int>(length - 1);
    notes->push_back("only " + std::to_string(result) + " of " + std::to_string(length) +
                     " bytes taken (send=short" + which);
  }
  antenna.pending_reply = antenna.module.Answer(taken);
  antenna.reply_pending = true;
  return result;
}

}  // namespace

int Simulated_Send(int handle, unsigned int length, const unsigned char* buffer, int wait) {
  const std::lock_guard<std::mutex> turn(g_turns);
  Antenna& antenna = The_Antenna();
  Configure_Once(antenna);
  antenna.last_send = Clock::now();
  Trace_Transfer transfer = Start_Transfer(antenna, Trace_Call::kSend, handle, length, wait);
  Show_Sent(length, buffer, &transfer);
  const int exchange = ++antenna.exchanges;
  // A new frame discards a reply nobody read.
  antenna.reply_pending = false;
  std::vector<std::string> notes;
  if (!antenna.settings_error.empty()) {
    notes.push_back(std::string("not taken: ") + kBadSettings);
    transfer.result = -1;
  } else if (!antenna.settings.replay.empty()) {
    std::string failure;
    transfer.result = antenna.replay.Send(length, buffer, &failure);
    if (!failure.empty()) Fail_Loudly(failure, &notes);
  } else if (buffer == nullptr && length > 0) {
    notes.emplace_back("not taken: no buffer");
    transfer.result = -1;
  } else {
    // No frame is longer than its length byte can say: the bytes shown
    // (one more than that at most) are all the module looks at.
    transfer.result = Module_Send(antenna, length, transfer.bytes, exchange, &notes);
  }
  Trace_Record(antenna, transfer, notes);
  return transfer.result;
}

namespace {

// Waits out a delay; false, after the whole wait, when the reply would come
// later than that.
bool Reply_Within_Wait(const Antenna& antenna, int exchange, int wait,
                       std::vector<std::string>* notes) {
  const Sim_Settings& settings = antenna.settings;
  if (settings.delay_ms == 0 || !settings.delay_timing.Hits(exchange)) return true;
  if (settings.delay_ms <= wait) {
    Pause_Milliseconds(settings.delay_ms);
    notes->push_back("after " + std::to_string(settings.delay_ms) + " ms (delay=" +
                     std::to_string(settings.delay_ms) + ", " + Which_Exchange(exchange) + ")");
    return true;
  }
  Pause_Milliseconds(wait);
  notes->push_back("no reply within " + std::to_string(std::max(wait, 0)) + " ms (delay=" +
                   std::to_string(settings.delay_ms) + ", " + Which_Exchange(exchange) + ")");
  return false;
}

// "150.122 ms"
std::string Milliseconds_Text(std::int64_t micros) {
  char text[32];
  (void)std::snprintf(text, sizeof text, "%lld.%03lld ms", static_cast<long long>(micros / 1000),
                      static_cast<long long>(micros % 1000));
  return text;
}

// replay-timing: waits until the recorded reply comes, as long after the
// send as recorded (scaled); false, after the whole wait, when that is past
// the wait.  A receive the recording cannot time gets its reply at once.
bool Reply_In_Recorded_Time(const Antenna& antenna, Clock::time_point called, int wait,
                            std::vector<std::string>* notes) {
  const std::int64_t recorded = antenna.replay.Next_Reply_Delay();
  // Past a departure every transfer fails at once, as without the timing.
  if (recorded < 0 || antenna.replay.Departed()) return true;
  const double scale = antenna.settings.replay_scale;
  const std::int64_t scaled = Scaled_Micros(recorded, scale);
  const Clock::time_point reply_at = antenna.last_send + std::chrono::microseconds(scaled);
  const Clock::time_point given_up_at = called + std::chrono::milliseconds(std::max(wait, 0));
  char scale_text[32];
  (void)std::snprintf(scale_text, sizeof scale_text, "x%g", scale);
  const std::string timing = "replay-timing, " + std::string(scale_text) + " of the recorded " +
                             Milliseconds_Text(recorded);
  if (reply_at > given_up_at) {
    Pause_Until(given_up_at);
    notes->push_back("no reply within " + std::to_string(std::max(wait, 0)) + " ms: it comes " +
                     Milliseconds_Text(scaled) + " after the send (" + timing + ")");
    return false;
  }
  Pause_Until(reply_at);
  notes->push_back("reply " + Milliseconds_Text(scaled) + " after the send (" + timing + ")");
  return true;
}

// The module's side of a receive.
int Module_Recv(Antenna& antenna, unsigned int maximum, unsigned char* buffer, int wait,
                std::vector<std::string>* notes) {
  if (!antenna.reply_pending) {
    notes->emplace_back("no reply: no frame is waiting for one");
    return -1;
  }
  antenna.reply_pending = false;
  const Sim_Settings& settings = antenna.settings;
  const int exchange = antenna.exchanges;
  const std::string which = Which_Exchange(exchange);
  if (settings.reply_fault == Reply_Fault::kNoReply && settings.reply_timing.Hits(exchange)) {
    notes->push_back("no reply (reply=none, " + which + ")");
    return -1;
  }
  if (!Reply_Within_Wait(antenna, exchange, wait, notes)) return -1;
  if (buffer == nullptr) {
    notes->emplace_back("no reply: no buffer");
    return -1;
  }
  const bool cut_short =
      settings.reply_fault == Reply_Fault::kShort && settings.reply_timing.Hits(exchange);
  const Bytes reply =
      cut_short ? Bytes{2, antenna.pending_reply[kReplyEcho]} : antenna.pending_reply;
  const std::size_t written = std::min<std::size_t>(maximum, reply.size());
  std::copy_n(reply.begin(), written, buffer);
  if (cut_short) notes->push_back("cut to two bytes (reply=short, " + which + ")");
  if (written < reply.size())
    notes->push_back("cut to " + std::to_string(written) + " of " + std::to_string(reply.size()) +
                     " bytes (maximum " + std::to_string(maximum) + ")");
  return settings.recv_result.value_or(static_cast<int>(written));
}

}  // namespace

int Simulated_Recv(int handle, unsigned int maximum, unsigned char* buffer, int wait) {
  const std::lock_guard<std::mutex> turn(g_turns);
  Antenna& antenna = The_Antenna();
  Configure_Once(antenna);
  const Clock::time_point called = Clock::now();
  Trace_Transfer transfer = Start_Transfer(antenna, Trace_Call::kRecv, handle, maximum, wait);
  std::vector<std::string> notes;
  if (!antenna.settings_error.empty()) {
    notes.emplace_back(std::string("no reply: ") + kBadSettings);
    transfer.result = -1;
  } else if (!antenna.settings.replay.empty() && antenna.settings.replay_scale > 0) {
    std::string failure;
    // A reply too late for the wait is the recorded receive's all the same:
    // the next call follows the recording on.
    const bool in_time = Reply_In_Recorded_Time(antenna, called, wait, &notes);
    transfer.result = antenna.replay.Recv(maximum, in_time ? buffer : nullptr, &failure);
    if (!in_time) transfer.result = -1;
    if (!failure.empty()) Fail_Loudly(failure, &notes);
  } else if (!antenna.settings.replay.empty()) {
    std::string failure;
    if (Reply_Within_Wait(antenna, antenna.exchanges, wait, &notes)) {
      transfer.result = antenna.replay.Recv(maximum, buffer, &failure);
    } else {
      transfer.result = -1;
    }
    if (!failure.empty()) Fail_Loudly(failure, &notes);
  } else {
    transfer.result = Module_Recv(antenna, maximum, buffer, wait, &notes);
  }
  Show_Received(maximum, buffer, transfer.result, &transfer);
  Trace_Record(antenna, transfer, notes);
  return transfer.result;
}

void Sim_Set_Trace(Sim_Trace_Sink sink, void* context) {
  const std::lock_guard<std::mutex> turn(g_turns);
  Antenna& antenna = The_Antenna();
  antenna.sink = sink;
  antenna.sink_context = context;
  // A new sink gets a trace of its own, starting with the version line.
  antenna.version_traced = sink != nullptr;
  if (sink != nullptr) Write_Trace_Line(antenna, kTraceVersionLine);
}

std::string Sim_Configure(std::string_view settings) {
  const std::lock_guard<std::mutex> turn(g_turns);
  Antenna& antenna = The_Antenna();
  Apply(antenna, settings);
  return antenna.settings_error;
}
