#include "replay.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace {

const char* Call_Name(Trace_Call call) {
  return call == Trace_Call::kSend ? "Ant_Send" : "Ant_Recv";
}

}  // namespace

std::string Replay::Load(const std::string& path) {
  path_ = path;
  transfers_.clear();
  next_ = 0;
  departed_ = false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return "replay: cannot read \"" + path + "\"; give the path of a recorded trace";
  Parsed_Trace trace;
  const std::string error = Parse_Trace(file, &trace);
  if (!error.empty()) return "replay: " + path + " " + error;
  if (trace.sessions != 1)
    return "replay: " + path + " holds " + std::to_string(trace.sessions) + " recorded sessions" +
           (trace.second_session_line != 0
                ? ", the second from line " + std::to_string(trace.second_session_line)
                : std::string()) +
           "; keep the one to replay (each starts with \"" + kTraceVersionLine + "\")";
  transfers_ = trace.transfers;
  return "";
}

const Traced_Transfer* Replay::Next(Trace_Call call, std::string* failure) {
  if (departed_) return nullptr;
  if (next_ >= transfers_.size()) {
    departed_ = true;
    *failure = "replay of " + path_ + ": transfer " + std::to_string(next_ + 1) + " (" +
               Call_Name(call) + ") is past the end of the recording (" +
               std::to_string(transfers_.size()) + " transfers)";
    return nullptr;
  }
  const Traced_Transfer& recorded = transfers_[next_];
  if (recorded.transfer.call != call) {
    departed_ = true;
    *failure = "replay of " + path_ + " line " + std::to_string(recorded.line) +
               ": the recording has " + Call_Name(recorded.transfer.call) +
               " here, the host called " + Call_Name(call);
    return nullptr;
  }
  ++next_;
  return &recorded;
}

int Replay::Send(unsigned int length, const unsigned char* buffer, std::string* failure) {
  const Traced_Transfer* recorded = Next(Trace_Call::kSend, failure);
  if (recorded == nullptr) return -1;
  Trace_Transfer offered;
  Show_Sent(length, buffer, &offered);
  const Bytes& expected = recorded->transfer.bytes;
  std::string difference = Describe_Difference(expected, offered.bytes);
  if (difference.empty() && length != recorded->transfer.size)
    difference = "length " + std::to_string(length) + ", expected " +
                 std::to_string(recorded->transfer.size);
  if (!difference.empty()) {
    departed_ = true;
    const std::int64_t line = recorded->bytes_line != 0 ? recorded->bytes_line : recorded->line;
    *failure = "replay of " + path_ + " line " + std::to_string(line) +
               ": the frame sent differs at " + difference;
    return -1;
  }
  return recorded->transfer.result;
}

int Replay::Recv(unsigned int maximum, unsigned char* buffer, std::string* failure) {
  const Traced_Transfer* recorded = Next(Trace_Call::kRecv, failure);
  if (recorded == nullptr) return -1;
  const Bytes& reply = recorded->transfer.bytes;
  if (buffer != nullptr)
    std::copy_n(reply.begin(), std::min<std::size_t>(reply.size(), maximum), buffer);
  return recorded->transfer.result;
}
