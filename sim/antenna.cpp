#include "antenna.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <ctime>
#endif

#include "commands.h"
#include "frame_decoder.h"
#include "settings.h"
#include "simulated_module.h"
#include "simulator.h"

namespace {

constexpr char kSettingsVariable[] = "NFCINIT_SIM";

struct Antenna {
  bool configured = false;
  std::string settings_error;  // not empty: every transfer fails
  Sim_Settings settings;
  Simulated_Module module{{}};
  bool reply_pending = false;
  Bytes pending_reply;
  int exchanges = 0;  // sends since the settings took effect
  Sim_Trace_Sink sink = nullptr;
  void* sink_context = nullptr;
};

// One module per process, like the one module behind the antenna
// interface.  Callers take turns, as the library makes its own callers do.
Antenna& The_Antenna() {
  static Antenna antenna;
  return antenna;
}

void Apply(Antenna& antenna, std::string_view text) {
  antenna.configured = true;
  antenna.settings_error = Parse_Settings(text, &antenna.settings);
  if (!antenna.settings_error.empty()) antenna.settings = Sim_Settings();
  antenna.module = Simulated_Module(antenna.settings.targets);
  antenna.reply_pending = false;
  antenna.pending_reply.clear();
  antenna.exchanges = 0;
}

// The environment is read once, at the first transfer of the process.
void Configure_Once(Antenna& antenna) {
  if (antenna.configured) return;
  const char* text = std::getenv(kSettingsVariable);
  Apply(antenna, text != nullptr ? text : "");
  if (!antenna.settings_error.empty())
    (void)std::fprintf(
        stderr, "nfcinit simulator: bad %s setting: %s; every transfer fails until it is fixed\n",
        kSettingsVariable, antenna.settings_error.c_str());
}

void Trace(const Antenna& antenna, const std::string& line) {
  if (antenna.sink != nullptr) {
    antenna.sink(line.c_str(), antenna.sink_context);
  } else if (antenna.settings.trace) {
    (void)std::fprintf(stderr, "%s\n", line.c_str());
  }
}

bool Tracing(const Antenna& antenna) { return antenna.sink != nullptr || antenna.settings.trace; }

void Trace_Frame(const Antenna& antenna, const char* direction, const Bytes& frame,
                 bool is_command) {
  if (!Tracing(antenna)) return;
  Trace(antenna, frame.empty() ? std::string(direction) : direction + (" " + Hex_Bytes(frame)));
  for (const std::string& line : is_command ? Describe_Command(frame) : Describe_Reply(frame))
    Trace(antenna, "    " + line);
}

void Trace_Note(const Antenna& antenna, const std::string& note) {
  if (Tracing(antenna)) Trace(antenna, "    " + note);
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

}  // namespace

int Simulated_Send(int /*handle*/, unsigned int length, const unsigned char* buffer, int /*wait*/) {
  Antenna& antenna = The_Antenna();
  Configure_Once(antenna);
  const int exchange = ++antenna.exchanges;
  // A new frame discards a reply nobody read.
  antenna.reply_pending = false;
  if (buffer == nullptr && length > 0) {
    if (Tracing(antenna)) Trace(antenna, ">>> (no buffer)");
    return -1;
  }
  // No frame is longer than its length byte can say: reading one byte more
  // shows the mismatch without reading an unbounded buffer.
  const std::size_t readable = std::min<std::size_t>(length, kMaxFrame + 1);
  const Bytes frame(buffer, buffer + readable);
  Trace_Frame(antenna, ">>>", frame, true);

  if (!antenna.settings_error.empty()) {
    Trace_Note(antenna, std::string("not taken: ") + kBadSettings);
    return -1;
  }
  const Sim_Settings& settings = antenna.settings;
  Bytes taken = frame;
  int result = static_cast<int>(std::min<unsigned int>(length, 0x7FFFFFFF));
  if (settings.send_timing.Hits(exchange) && settings.send_fault != Send_Fault::kNone) {
    const std::string which = ", exchange " + std::to_string(exchange) + ")";
    if (settings.send_fault == Send_Fault::kRefuse) {
      Trace_Note(antenna, "not taken (send=refuse" + which);
      return -1;
    }
    if (length == 0) {
      Trace_Note(antenna, "not taken: an empty frame cannot fall short (send=short" + which);
      return -1;
    }
    // The module gets a frame one byte short, and answers that.
    taken.resize(std::min<std::size_t>(taken.size(), length - 1));
    result = static_cast<int>(length - 1);
    Trace_Note(antenna, "only " + std::to_string(result) + " of " + std::to_string(length) +
                            " bytes taken (send=short" + which);
  }
  antenna.pending_reply = antenna.module.Answer(taken);
  antenna.reply_pending = true;
  return result;
}

namespace {

std::string Which_Exchange(int exchange) { return "exchange " + std::to_string(exchange); }

// Waits out a delay; false, after the whole wait, when the reply would come
// later than that.
bool Reply_Within_Wait(const Antenna& antenna, int exchange, int wait) {
  const Sim_Settings& settings = antenna.settings;
  if (settings.delay_ms == 0 || !settings.delay_timing.Hits(exchange)) return true;
  if (settings.delay_ms <= wait) {
    Pause_Milliseconds(settings.delay_ms);
    return true;
  }
  Pause_Milliseconds(wait);
  if (Tracing(antenna))
    Trace(antenna, "<<< none: no reply within " + std::to_string(std::max(wait, 0)) +
                       " ms (delay=" + std::to_string(settings.delay_ms) + ", " +
                       Which_Exchange(exchange) + ")");
  return false;
}

}  // namespace

int Simulated_Recv(int /*handle*/, unsigned int maximum, unsigned char* buffer, int wait) {
  Antenna& antenna = The_Antenna();
  Configure_Once(antenna);
  if (!antenna.settings_error.empty()) {
    if (Tracing(antenna)) Trace(antenna, std::string("<<< none: ") + kBadSettings);
    return -1;
  }
  if (!antenna.reply_pending) {
    if (Tracing(antenna)) Trace(antenna, "<<< none: no frame is waiting for a reply");
    return -1;
  }
  antenna.reply_pending = false;
  const Sim_Settings& settings = antenna.settings;
  const int exchange = antenna.exchanges;
  const std::string which = Which_Exchange(exchange);
  if (settings.reply_fault == Reply_Fault::kNoReply && settings.reply_timing.Hits(exchange)) {
    if (Tracing(antenna)) Trace(antenna, "<<< none (reply=none, " + which + ")");
    return -1;
  }
  if (!Reply_Within_Wait(antenna, exchange, wait)) return -1;
  if (buffer == nullptr) {
    if (Tracing(antenna)) Trace(antenna, "<<< none: no buffer");
    return -1;
  }

  const bool cut_short =
      settings.reply_fault == Reply_Fault::kShort && settings.reply_timing.Hits(exchange);
  const Bytes reply =
      cut_short ? Bytes{2, antenna.pending_reply[kReplyEcho]} : antenna.pending_reply;
  const std::size_t written = std::min<std::size_t>(maximum, reply.size());
  std::copy_n(reply.begin(), written, buffer);
  Trace_Frame(antenna, "<<<", Bytes(buffer, buffer + written), false);
  if (cut_short) Trace_Note(antenna, "cut to two bytes (reply=short, " + which + ")");
  if (settings.delay_ms > 0 && settings.delay_timing.Hits(exchange))
    Trace_Note(antenna, "after " + std::to_string(settings.delay_ms) +
                            " ms (delay=" + std::to_string(settings.delay_ms) + ", " + which + ")");
  if (written < reply.size())
    Trace_Note(antenna, "cut to " + std::to_string(written) + " of " +
                            std::to_string(reply.size()) + " bytes (maximum " +
                            std::to_string(maximum) + ")");
  return static_cast<int>(written);
}

void Sim_Set_Trace(Sim_Trace_Sink sink, void* context) {
  Antenna& antenna = The_Antenna();
  antenna.sink = sink;
  antenna.sink_context = context;
}

std::string Sim_Configure(std::string_view settings) {
  Antenna& antenna = The_Antenna();
  Apply(antenna, settings);
  return antenna.settings_error;
}
