// trace stats TRACE [--gap DURATION]: per operation, how often it was
// called, how it failed, the statuses it got, its reply times and bytes;
// for the whole trace its span and the gaps in it.  A table for people,
// one JSON object with --json.
//
// A record's t= is when its call was made; when a call returned the trace
// does not say.  A reply is in the host's hands at the latest when its
// thread makes its next call, so an exchange's reply time runs from its
// send to that thread's next transfer after the receive: the module's time
// and the host's own until its next call (microseconds for a host that
// chains its calls; the gaps say where it paused).
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>

#include "frame_fields.h"
#include "json.h"
#include "latency_histogram.h"
#include "messages.h"
#include "recorded_exchange.h"
#include "trace_files.h"
#include "trace_format.h"
#include "trace_subcommands.h"

namespace {

constexpr std::uint64_t kDefaultGap = 1000000;  // 1 s
constexpr std::size_t kLongestGaps = 10;

struct Operation_Stats {
  std::string name;
  std::uint64_t calls = 0;
  std::map<std::string, std::uint64_t> failures;
  std::map<unsigned, std::uint64_t> statuses;
  Latency_Histogram reply_times;
  std::uint64_t untimed = 0;  // exchanges with a reply and no later call to bound it
  std::uint64_t bytes_sent = 0;
  std::uint64_t bytes_received = 0;
};

struct Gap {
  std::uint64_t micros;
  std::int64_t line;  // of the record after it
};

// An exchange of one thread, waiting for its thread's next transfer.
struct Open_Exchange {
  Traced_Transfer send;
  Traced_Transfer recv;
  bool received = false;
};

class Stats_Sink : public Trace_Sink {
 public:
  explicit Stats_Sink(std::uint64_t gap_threshold) : gap_threshold_(gap_threshold) {}

  void Version(std::int64_t /*line*/) override {
    Close_Session();
    ++sessions_;
  }

  void Transfer(const Traced_Transfer& traced) override {
    const Trace_Transfer& transfer = traced.transfer;
    ++records_;
    const auto micros = static_cast<std::uint64_t>(transfer.micros);
    if (!session_started_) {
      session_started_ = true;
      first_ = micros;
      latest_ = micros;
    } else if (micros > latest_) {
      if (micros - latest_ > gap_threshold_) Add_Gap({micros - latest_, traced.line});
      latest_ = micros;
    }
    auto open = open_.find(transfer.thread);
    if (transfer.call == Trace_Call::kRecv) {
      if (open != open_.end() && !open->second.received) {
        open->second.recv = traced;
        open->second.received = true;
        return;
      }
      ++stray_receives_;
      // Still the thread's next transfer after a receive.
      if (open != open_.end()) {
        Close_Exchange(open->second, &micros);
        open_.erase(open);
      }
      return;
    }
    if (open != open_.end()) {
      Close_Exchange(open->second, &micros);
      open_.erase(open);
    }
    open_[transfer.thread] = Open_Exchange{traced, {}, false};
  }

  // After the last line.
  void Finish() { Close_Session(); }

  void Print_Table(const std::string& name) const;
  void Print_Json(const std::string& name) const;

 private:
  void Add_Gap(Gap gap) {
    ++gaps_;
    gap_total_ += gap.micros;
    longest_.push_back(gap);
    std::sort(longest_.begin(), longest_.end(),
              [](const Gap& a, const Gap& b) { return a.micros > b.micros; });
    if (longest_.size() > kLongestGaps) longest_.pop_back();
  }

  Operation_Stats& Stats_For(const Bytes& frame) {
    const Command_Info* info = Operation_Of(frame);
    const std::string name = info != nullptr ? Command_Name(frame) : "other frames";
    for (const std::unique_ptr<Operation_Stats>& stats : operations_)
      if (stats->name == name) return *stats;
    operations_.push_back(std::make_unique<Operation_Stats>());
    operations_.back()->name = name;
    return *operations_.back();
  }

  // next: the t= of the thread's next transfer, null when there is none.
  void Close_Exchange(const Open_Exchange& open, const std::uint64_t* next) {
    Operation_Stats& stats = Stats_For(open.send.transfer.bytes);
    ++stats.calls;
    stats.bytes_sent += open.send.transfer.bytes.size();
    Recorded_Exchange exchange;
    exchange.send = &open.send;
    exchange.recv = open.received ? &open.recv : nullptr;
    const Exchange_Failure failure = Failure_Of(exchange);
    if (failure == Exchange_Failure::kNone)
      ++stats.statuses[static_cast<unsigned>(Library_Result(exchange))];
    else
      ++stats.failures[Exchange_Failure_Name(failure)];
    if (!open.received) return;
    stats.bytes_received += open.recv.transfer.bytes.size();
    const auto sent = static_cast<std::uint64_t>(open.send.transfer.micros);
    if (next == nullptr || *next < sent)
      ++stats.untimed;
    else
      stats.reply_times.Add(*next - sent);
  }

  void Close_Session() {
    for (const auto& open : open_) Close_Exchange(open.second, nullptr);
    open_.clear();
    if (session_started_) span_ += latest_ - first_;
    session_started_ = false;
  }

  std::uint64_t gap_threshold_;
  int sessions_ = 0;
  std::uint64_t records_ = 0;
  std::uint64_t stray_receives_ = 0;
  bool session_started_ = false;
  std::uint64_t first_ = 0;
  std::uint64_t latest_ = 0;
  std::uint64_t span_ = 0;
  std::uint64_t gaps_ = 0;
  std::uint64_t gap_total_ = 0;
  std::vector<Gap> longest_;
  std::map<unsigned long, Open_Exchange> open_;
  // In the order first seen; few, so found by name.
  std::vector<std::unique_ptr<Operation_Stats>> operations_;
};

// "1.5 s", "250 ms", "40 us": as DURATION is written.
std::string Duration_Text(std::uint64_t micros) {
  const auto Decimal = [](std::uint64_t value, std::uint64_t unit) {
    std::string text = std::to_string(value / unit);
    const std::uint64_t rest = value % unit;
    if (rest == 0) return text;
    std::string fraction = std::to_string(unit + rest).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    return text + "." + fraction;
  };
  if (micros >= 1000000) return Decimal(micros, 1000000) + " s";
  if (micros >= 1000) return Decimal(micros, 1000) + " ms";
  return std::to_string(micros) + " us";
}

// As the operations return it, with the reply's byte beside: "34 (0x22)".
std::string Status_Text(unsigned status) {
  const unsigned char byte = static_cast<unsigned char>(status);
  return std::to_string(status) + " (0x" + Hex_Bytes(&byte, 1) + ")";
}

// The byte alone, "22": the keys of --json's statuses, as 1.1 wrote them.
std::string Status_Byte(unsigned status) {
  const unsigned char byte = static_cast<unsigned char>(status);
  return Hex_Bytes(&byte, 1);
}

std::string Padded(std::string text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  return right ? std::string(width - text.size(), ' ') + text
               : text + std::string(width - text.size(), ' ');
}

void Stats_Sink::Print_Table(const std::string& name) const {
  std::cout << name << ": " << Counted(static_cast<std::size_t>(sessions_), "session") << ", "
            << Counted(static_cast<std::size_t>(records_), "record") << ", span "
            << Duration_Text(span_) << "\n\n";
  const std::vector<std::pair<const char*, std::size_t>> columns = {
      {"operation", 13}, {"calls", 6}, {"failed", 7}, {"timed", 7}, {"min", 9},
      {"p50", 9},        {"p99", 9},   {"max", 9},    {"sent", 9},  {"received", 10}};
  std::string header;
  for (std::size_t i = 0; i < columns.size(); ++i)
    header += Padded(columns[i].first, columns[i].second, i > 0);
  std::cout << header << "  statuses\n";
  std::string failures;
  for (const std::unique_ptr<Operation_Stats>& stats : operations_) {
    std::uint64_t failed = 0;
    for (const auto& failure : stats->failures) {
      failed += failure.second;
      failures +=
          "  " + stats->name + ": " + std::to_string(failure.second) + " " + failure.first + "\n";
    }
    const Latency_Histogram& times = stats->reply_times;
    const bool timed = times.Count() > 0;
    const auto Time = [timed](std::uint64_t micros) {
      return timed ? std::to_string(micros) : std::string("-");
    };
    const std::vector<std::string> cells = {stats->name,
                                            std::to_string(stats->calls),
                                            std::to_string(failed),
                                            std::to_string(times.Count()),
                                            Time(times.Minimum()),
                                            Time(times.Percentile(50)),
                                            Time(times.Percentile(99)),
                                            Time(times.Maximum()),
                                            std::to_string(stats->bytes_sent),
                                            std::to_string(stats->bytes_received)};
    std::string row;
    for (std::size_t i = 0; i < columns.size(); ++i)
      row += Padded(cells[i], columns[i].second, i > 0);
    std::string statuses;
    for (const auto& status : stats->statuses)
      statuses += " " + Status_Text(status.first) + " x" + std::to_string(status.second);
    std::cout << row << " " << (statuses.empty() ? " -" : statuses) << "\n";
  }
  std::cout << "\nreply times in microseconds, from each send to its thread's next transfer after "
               "the receive\n";
  std::cout << "failures:" << (failures.empty() ? " none\n" : "\n" + failures);
  if (stray_receives_ > 0)
    std::cout << "receives without a send before them: " << stray_receives_ << "\n";
  std::cout << "gaps over " << Duration_Text(gap_threshold_) << ": ";
  if (gaps_ == 0) {
    std::cout << "none\n";
    return;
  }
  std::cout << gaps_ << ", " << Duration_Text(gap_total_) << " in all; the longest:\n";
  for (const Gap& gap : longest_)
    std::cout << "  " << Duration_Text(gap.micros) << " before line " << gap.line << "\n";
}

void Stats_Sink::Print_Json(const std::string& name) const {
  std::string json =
      "{\"trace\":" + Json_String(name) + ",\"sessions\":" + std::to_string(sessions_) +
      ",\"records\":" + std::to_string(records_) + ",\"span_us\":" + std::to_string(span_) +
      ",\"receives_without_send\":" + std::to_string(stray_receives_) + ",\"operations\":[";
  for (std::size_t i = 0; i < operations_.size(); ++i) {
    const Operation_Stats& stats = *operations_[i];
    json += std::string(i == 0 ? "" : ",") + "{\"operation\":" + Json_String(stats.name) +
            ",\"calls\":" + std::to_string(stats.calls) + ",\"failures\":{";
    std::size_t n = 0;
    for (const auto& failure : stats.failures)
      json += std::string(n++ == 0 ? "" : ",") + Json_String(failure.first) + ":" +
              std::to_string(failure.second);
    // by_status is keyed in decimal, as the operations return a status;
    // statuses holds the same counts keyed by the byte in hex.
    json += "},\"by_status\":{";
    n = 0;
    for (const auto& status : stats.statuses)
      json += std::string(n++ == 0 ? "" : ",") + Json_String(std::to_string(status.first)) + ":" +
              std::to_string(status.second);
    json += "},\"statuses\":{";
    n = 0;
    for (const auto& status : stats.statuses)
      json += std::string(n++ == 0 ? "" : ",") + Json_String(Status_Byte(status.first)) + ":" +
              std::to_string(status.second);
    const Latency_Histogram& times = stats.reply_times;
    json += "},\"reply_us\":";
    if (times.Count() == 0) {
      json += "null";
    } else {
      json += "{\"timed\":" + std::to_string(times.Count()) +
              ",\"min\":" + std::to_string(times.Minimum()) +
              ",\"p50\":" + std::to_string(times.Percentile(50)) +
              ",\"p99\":" + std::to_string(times.Percentile(99)) +
              ",\"max\":" + std::to_string(times.Maximum()) + "}";
    }
    json += ",\"untimed\":" + std::to_string(stats.untimed) +
            ",\"bytes_sent\":" + std::to_string(stats.bytes_sent) +
            ",\"bytes_received\":" + std::to_string(stats.bytes_received) + "}";
  }
  json += R"(],"gaps":{"over_us":)" + std::to_string(gap_threshold_) +
          ",\"count\":" + std::to_string(gaps_) + ",\"total_us\":" + std::to_string(gap_total_) +
          ",\"longest\":[";
  for (std::size_t i = 0; i < longest_.size(); ++i)
    json += std::string(i == 0 ? "" : ",") + "{\"us\":" + std::to_string(longest_[i].micros) +
            ",\"line\":" + std::to_string(longest_[i].line) + "}";
  std::cout << json << "]}}\n";
}

// "1s", "250ms", "800us": a number and its unit.
std::uint64_t Parse_Duration(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  const std::string unit = text.substr(digits);
  const std::uint64_t scale = unit == "s" ? 1000000 : unit == "ms" ? 1000 : unit == "us" ? 1 : 0;
  if (digits == 0 || digits > 12 || scale == 0)
    throw Usage_Error("trace stats: --gap " + Shown(text) +
                      " is not a duration; give a whole number and s, ms or us, e.g. --gap 250ms");
  return std::stoull(text.substr(0, digits)) * scale;
}

}  // namespace

// Every subcommand takes the host as it may change it; this one only reads it.
// cppcheck-suppress constParameter
Outcome Trace_Stats(Host& host, const Words& words) {
  // --gap stays among the words (main.cpp): take it and its value out.
  Words rest;
  std::uint64_t gap = kDefaultGap;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] != "--gap" && words[i].compare(0, 6, "--gap=") != 0) {
      rest.push_back(words[i]);
      continue;
    }
    if (words[i] == "--gap" && i + 1 == words.size())
      throw Usage_Error("--gap needs a value; write --gap DURATION, e.g. --gap 250ms");
    gap = Parse_Duration(words[i] == "--gap" ? words[++i] : words[i].substr(6));
  }
  const Words arguments = Trace_Arguments(rest, 1, 1, "TRACE [--gap DURATION] [--json]");
  Trace_Input input(arguments[1], arguments[0]);
  Stats_Sink sink(gap);
  Read_Whole_Trace(&input, &sink, nullptr, arguments[0]);
  sink.Finish();
  if (host.Options().json)
    sink.Print_Json(input.Name());
  else
    sink.Print_Table(input.Name());
  return Outcome::kSuccess;
}
