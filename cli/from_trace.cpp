// run --from-trace FILE [--timing[=xF]]: sends the frames of a recorded
// trace again, through the library, to whatever antenna interface is
// there, and names every reply that differs from the recorded one; with
// --timing, each as long after the first as the recording has it (times F).  Each recorded frame
// becomes the call of the operation that builds it.  The library shows the
// host only the status (and Target's whole reply); when the simulated
// module answers, its trace shows the frames and replies themselves, and
// those are compared byte for byte.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

#include "commands.h"
#include "frame_fields.h"
#include "recorded_exchange.h"
#include "subcommands.h"
#include "time_scale.h"
#include "trace_format.h"

namespace {

struct Operation_Call {
  std::string name;
  std::function<int(const Nfcinit_Library&, int handle, unsigned char* out)> call;
};

bool Nibble_Pair(unsigned char field) { return field == 0 || field >> 4 == 1; }

// The call whose frame this is; false when no operation builds it.
bool Operation_For(const Bytes& frame, Operation_Call* operation) {
  if (frame.size() < kFrameHeader || frame[kFrameLength] != frame.size()) return false;
  const Command_Info* info = Find_Command(frame[kFrameGroup], frame[kFrameCode]);
  if (info == nullptr || frame.size() < info->min_length || frame.size() > info->max_length)
    return false;
  operation->name = info->name;
  switch (info->command) {
    case Command::kFindTarget: {
      if (!Nibble_Pair(frame[4]) || !Nibble_Pair(frame[5]) || frame[8] > 0x0F) return false;
      operation->call = [frame](const Nfcinit_Library& library, int handle, unsigned char*) {
        Bytes data(frame.begin() + kFindTargetData, frame.end());
        const auto p6 = static_cast<unsigned char>(frame[7] & 0x0F);
        const auto p7 = static_cast<unsigned char>(frame[7] >> 4);
        return library.find_target(handle, frame[3], frame[4], frame[5] != 0 ? 1 : 0,
                                   static_cast<unsigned char>(frame[5] & 0x0F), frame[6], p6, p7,
                                   frame[8], static_cast<unsigned char>(data.size()), data.data());
      };
      return true;
    }
    case Command::kDepReq:
      operation->call = [frame](const Nfcinit_Library& library, int handle, unsigned char*) {
        Bytes data(frame.begin() + kDepData, frame.end());
        return library.dep_req(handle, frame[kFrameCode] == 0x03 ? 0 : 1, frame[3], frame[4],
                               static_cast<unsigned char>(data.size()), data.data());
      };
      return true;
    case Command::kRlsReq:
      operation->call = [frame](const Nfcinit_Library& library, int handle, unsigned char*) {
        return library.rls_req(handle, frame[3], frame[4]);
      };
      return true;
    case Command::kDslReq:
      operation->call = [](const Nfcinit_Library& library, int handle, unsigned char*) {
        return library.dsl_req(handle);
      };
      return true;
    case Command::kWupReq:
      operation->call = [](const Nfcinit_Library& library, int handle, unsigned char*) {
        return library.wup_req(handle);
      };
      return true;
    case Command::kTarget:
      operation->call = [](const Nfcinit_Library& library, int handle, unsigned char* out) {
        return library.target(handle, out);
      };
      return true;
  }
  return false;
}

// The simulated module's trace of the calls made, when it answers.
struct Captured {
  std::vector<std::string> lines;
  bool echo = false;  // --trace: print them too
};

void Capture_Line(const char* line, void* context) {
  auto* captured = static_cast<Captured*>(context);
  captured->lines.emplace_back(line);
  // --trace: the host has printed the version line already.
  if (captured->echo && std::string(line) != kTraceVersionLine) std::cout << line << '\n';
}

// The transfers the simulated module traced since the last call.
std::vector<Traced_Transfer> Take_Transfers(Captured* captured) {
  std::string text = std::string(kTraceVersionLine) + "\n";
  for (const std::string& line : captured->lines) text += line + "\n";
  captured->lines.clear();
  std::istringstream input(text);
  Parsed_Trace trace;
  Parse_Trace(input, &trace);
  return trace.transfers;
}

// --timing: each send made as long after the first as recorded (scaled);
// one that is late already is made at once.
class Pacer {
 public:
  explicit Pacer(double scale) : scale_(scale) {}

  void Before(std::int64_t recorded_micros) {
    if (scale_ <= 0) return;
    const Clock::time_point now = Clock::now();
    if (!started_) {
      started_ = true;
      start_ = now;
      first_micros_ = recorded_micros;
      return;
    }
    const Clock::time_point due =
        start_ + std::chrono::microseconds(Scaled_Micros(recorded_micros - first_micros_, scale_));
    if (due > now) std::this_thread::sleep_until(due);
  }

 private:
  using Clock = std::chrono::steady_clock;
  double scale_;
  bool started_ = false;
  Clock::time_point start_;
  std::int64_t first_micros_ = 0;
};

struct Replayer {
  Host& host;
  std::string path;
  Captured captured;
  int differences = 0;
  std::int64_t first_difference_line = 0;
  Outcome first_outcome = Outcome::kSuccess;

  void Differs(std::int64_t line, const std::string& what, int result) {
    std::cout.flush();
    std::cerr << "nfcinit: " << path << " line " << line << ": " << what << '\n';
    if (differences++ == 0) {
      first_difference_line = line;
      first_outcome = result < 0 ? Outcome::kFailedTransfer : Outcome::kModuleStatus;
    }
  }

  // The frame and reply the simulated module saw, against the recording.
  void Compare_Transfers(const Recorded_Exchange& exchange, int result) {
    const std::vector<Traced_Transfer> made = Take_Transfers(&captured);
    const Trace_Transfer* sent = nullptr;
    const Trace_Transfer* received = nullptr;
    for (const Traced_Transfer& traced : made)
      (traced.transfer.call == Trace_Call::kSend ? sent : received) = &traced.transfer;
    if (sent != nullptr) {
      const std::string difference = Describe_Frame_Difference(
          Frame_Kind::kCommand, exchange.send->transfer.bytes, sent->bytes);
      if (!difference.empty()) Differs(exchange.send->bytes_line, difference, result);
    }
    if (exchange.recv != nullptr && received != nullptr) {
      const Trace_Transfer& recorded = exchange.recv->transfer;
      const std::int64_t line =
          exchange.recv->bytes_line != 0 ? exchange.recv->bytes_line : exchange.recv->line;
      const std::string difference = Reply_Difference(recorded, received->bytes);
      if (!difference.empty()) {
        Differs(line, difference, result);
      } else if (recorded.result != received->result) {
        Differs(exchange.recv->line,
                "Ant_Recv returned " + std::to_string(received->result) + ", the recording has " +
                    std::to_string(recorded.result),
                result);
      }
    }
  }

  void Replay(const Recorded_Exchange& exchange) {
    const Traced_Transfer& send = *exchange.send;
    Operation_Call operation;
    if (!Operation_For(send.transfer.bytes, &operation)) {
      Differs(send.bytes_line != 0 ? send.bytes_line : send.line,
              "no operation of the library sends \"" + Hex_Bytes(send.transfer.bytes) +
                  "\"; it is not sent",
              -1);
      return;
    }
    captured.lines.clear();
    unsigned char out[255] = {};
    const int result = operation.call(host.Library(), send.transfer.handle, out);
    Report_Result(host, operation.name, result);
    const int expected = Library_Result(exchange);
    if (result != expected) {
      Differs(exchange.recv != nullptr ? exchange.recv->line : send.line,
              operation.name + " returned " + std::to_string(result) + ", the recording gives " +
                  std::to_string(expected),
              result);
    } else if (host.Simulated()) {
      Compare_Transfers(exchange, result);
    } else if (operation.name == "Target" && result == 0) {
      // Target's copy is the whole reply: that much any module shows.
      const Bytes copied(out, out + out[0]);
      const std::string difference = Reply_Difference(exchange.recv->transfer, copied);
      if (!difference.empty()) Differs(exchange.recv->bytes_line, difference, result);
    }
  }
};

}  // namespace

Outcome Run_From_Trace(Host& host, const Words& words) {
  // --timing, --timing=xF: paced by the recording.
  Words arguments;
  double scale = 0;
  for (const std::string& word : words) {
    if (word == "--timing") {
      scale = 1;
    } else if (word.compare(0, 9, "--timing=") == 0) {
      if (!Parse_Time_Scale(word.substr(9), &scale))
        throw Usage_Error("run --from-trace: --timing=" + word.substr(9) +
                          " is not a scale; write --timing, or --timing=x2 (the gaps twice as "
                          "long; " +
                          kTimeScaleForms + ")");
    } else {
      arguments.push_back(word);
    }
  }
  Expect_Arguments(arguments, 2, 2, "--from-trace FILE [--timing[=xF]]");
  const std::string& path = arguments[2];
  std::ifstream file(path, std::ios::binary);
  if (!file)
    throw Usage_Error("run --from-trace: cannot read \"" + path +
                      "\"; give the path of a recorded trace");
  Parsed_Trace trace;
  const std::string error = Parse_Trace(file, &trace);
  if (!error.empty()) throw Usage_Error("run --from-trace: " + path + " " + error);
  if (trace.sessions != 1)
    throw Usage_Error("run --from-trace: " + path + " holds " + std::to_string(trace.sessions) +
                      " recorded sessions" +
                      (trace.second_session_line != 0
                           ? ", the second from line " + std::to_string(trace.second_session_line)
                           : std::string()) +
                      "; keep the one to send again");

  Replayer replayer{host, path, {}, 0, 0, Outcome::kSuccess};
  const Nfcinit_Library& library = host.Library();
  if (library.set_trace != nullptr) {
    replayer.captured.echo = host.Options().trace;
    library.set_trace(&Capture_Line, &replayer.captured);
  }
  const std::vector<Traced_Transfer>& transfers = trace.transfers;
  Pacer pacer(scale);
  for (std::size_t i = 0; i < transfers.size(); ++i) {
    if (transfers[i].transfer.call != Trace_Call::kSend) {
      replayer.Differs(transfers[i].line, "a receive without a send before it; skipped", -1);
      continue;
    }
    Recorded_Exchange exchange;
    exchange.send = &transfers[i];
    if (i + 1 < transfers.size() && transfers[i + 1].transfer.call == Trace_Call::kRecv)
      exchange.recv = &transfers[++i];
    pacer.Before(exchange.send->transfer.micros);
    replayer.Replay(exchange);
  }
  if (library.set_trace != nullptr) library.set_trace(nullptr, nullptr);
  if (replayer.differences > 0) {
    std::cerr << "nfcinit: run --from-trace: " << replayer.differences
              << (replayer.differences == 1 ? " difference" : " differences") << " from " << path
              << ", the first at line " << replayer.first_difference_line << '\n';
  }
  return replayer.first_outcome;
}
