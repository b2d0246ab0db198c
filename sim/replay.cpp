#include "replay.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>

#include "frame_fields.h"

namespace {

// Where a record's frame or reply stands: its bytes line, else its field line.
std::int64_t Shown_Line(const Traced_Transfer& recorded) {
  return recorded.bytes_line != 0 ? recorded.bytes_line : recorded.line;
}

bool Same_Frame(const Trace_Transfer& recorded, unsigned int length, const Bytes& offered) {
  return recorded.call == Trace_Call::kSend && recorded.size == length && recorded.bytes == offered;
}

// The recorded call at transfers[at] as a host makes it: a send named by
// its operation (with the receive after it), or a receive alone.
std::string Call_Name(const Traced_Transfer& recorded) {
  return recorded.transfer.call == Trace_Call::kSend ? Command_Name(recorded.transfer.bytes)
                                                     : "Ant_Recv";
}

// Each receive's reply delay (Replay::Next_Reply_Delay); -1 for the rest.
std::vector<std::int64_t> Reply_Delays(const std::vector<Traced_Transfer>& transfers) {
  std::vector<std::int64_t> delays(transfers.size(), -1);
  // The t= of each thread's next transfer, going backwards.
  std::map<std::uint32_t, std::int64_t> next_call;
  std::vector<std::int64_t> next_of(transfers.size(), -1);
  for (std::size_t at = transfers.size(); at-- > 0;) {
    const Trace_Transfer& transfer = transfers[at].transfer;
    const auto found = next_call.find(transfer.thread);
    if (found != next_call.end()) next_of[at] = found->second;
    next_call[transfer.thread] = transfer.micros;
  }
  std::map<std::uint32_t, std::int64_t> last_send;
  for (std::size_t at = 0; at < transfers.size(); ++at) {
    const Trace_Transfer& transfer = transfers[at].transfer;
    if (transfer.call == Trace_Call::kSend) {
      last_send[transfer.thread] = transfer.micros;
      continue;
    }
    const auto send = last_send.find(transfer.thread);
    if (send == last_send.end()) continue;
    std::int64_t until = next_of[at];
    if (until < 0)
      until = transfer.micros +
              (transfer.result < 0 ? std::int64_t{std::max(transfer.wait, 0)} * 1000 : 0);
    delays[at] = std::max<std::int64_t>(until - send->second, 0);
  }
  return delays;
}

}  // namespace

std::int64_t Replay::Next_Reply_Delay() const {
  return next_ < reply_delays_.size() ? reply_delays_[next_] : -1;
}

std::string Replay::Load(const std::string& path) {
  path_ = path;
  transfers_.clear();
  reply_delays_.clear();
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
  reply_delays_ = Reply_Delays(transfers_);
  return "";
}

std::string Replay::Past_The_End(const std::string& call) const {
  const std::string last =
      transfers_.empty() ? "" : " line " + std::to_string(transfers_.back().line);
  return "replay of " + path_ + last + ": extra " + call + " after the end of the recording (" +
         std::to_string(transfers_.size()) + " transfers)";
}

// The calls the host left out, from transfers_[next_] up to (not
// including) transfers_[found]: "missed WUP_REQ recorded at line 30".
std::string Replay::Missed(std::size_t found) const {
  std::string calls;
  int named = 0;
  int more = 0;
  for (std::size_t at = next_; at < found; ++at) {
    const Traced_Transfer& recorded = transfers_[at];
    // A send's receive is part of the same call.
    if (recorded.transfer.call == Trace_Call::kRecv && at > next_ &&
        transfers_[at - 1].transfer.call == Trace_Call::kSend)
      continue;
    if (named == 3) {
      ++more;
      continue;
    }
    calls += std::string(named++ == 0 ? "" : ", ") + Call_Name(recorded) + " recorded at line " +
             std::to_string(Shown_Line(recorded));
  }
  if (more > 0)
    calls += " and " + std::to_string(more) + (more == 1 ? " more call" : " more calls");
  return "replay of " + path_ + ": missed " + calls;
}

int Replay::Send(unsigned int length, const unsigned char* buffer, std::string* failure) {
  if (departed_) return -1;
  Trace_Transfer offered;
  Show_Sent(length, buffer, &offered);
  const std::string offered_name = Command_Name(offered.bytes);
  if (next_ >= transfers_.size()) {
    departed_ = true;
    *failure = Past_The_End(offered_name);
    return -1;
  }
  const Traced_Transfer& recorded = transfers_[next_];
  if (Same_Frame(recorded.transfer, length, offered.bytes)) {
    ++next_;
    return recorded.transfer.result;
  }
  departed_ = true;
  // A frame recorded further on: the host left out what comes before it.
  for (std::size_t at = next_ + 1; at < transfers_.size(); ++at) {
    if (Same_Frame(transfers_[at].transfer, length, offered.bytes)) {
      *failure = Missed(at);
      return -1;
    }
  }
  const std::string at_line =
      "replay of " + path_ + " line " + std::to_string(Shown_Line(recorded));
  // Another operation than the recorded one is a call of its own; a frame
  // of no operation is the recorded frame changed.
  const bool recorded_send = recorded.transfer.call == Trace_Call::kSend;
  const bool another_operation = Operation_Of(offered.bytes) != nullptr &&
                                 Command_Name(recorded.transfer.bytes) != offered_name;
  if (!recorded_send || another_operation) {
    *failure = at_line + ": extra " + offered_name + " (the recording has " + Call_Name(recorded) +
               " here)";
  } else if (recorded.transfer.bytes == offered.bytes) {
    *failure = at_line + ": " + offered_name + " offered with length " + std::to_string(length) +
               ", the recording has " + std::to_string(recorded.transfer.size);
  } else {
    *failure =
        at_line + ": " +
        Describe_Frame_Difference(Frame_Kind::kCommand, recorded.transfer.bytes, offered.bytes);
  }
  return -1;
}

int Replay::Recv(unsigned int maximum, unsigned char* buffer, std::string* failure) {
  if (departed_) return -1;
  if (next_ >= transfers_.size() || transfers_[next_].transfer.call != Trace_Call::kRecv) {
    departed_ = true;
    *failure =
        next_ >= transfers_.size()
            ? Past_The_End("Ant_Recv")
            : "replay of " + path_ + " line " + std::to_string(Shown_Line(transfers_[next_])) +
                  ": extra Ant_Recv (the recording has " + Call_Name(transfers_[next_]) + " here)";
    return -1;
  }
  const Traced_Transfer& recorded = transfers_[next_++];
  const Bytes& reply = recorded.transfer.bytes;
  if (buffer != nullptr)
    std::copy_n(reply.begin(), std::min<std::size_t>(reply.size(), maximum), buffer);
  return recorded.transfer.result;
}
