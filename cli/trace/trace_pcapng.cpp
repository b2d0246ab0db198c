// trace pcapng TRACE OUT: one packet for each record, in order, under a
// user link type that devtools/wireshark/nfcinit.lua decodes.  Each
// packet's data is a record header (below) and the bytes the record shows;
// its time is the header's date plus t=, its direction the call's, and
// the record's notes and a failed transfer's reason are its comments.
// Every string is UTF-8, converted from the code page the session's header
// names (trace_text.h).
#include <algorithm>
#include <cstdint>
#include <iostream>

#include "commands.h"
#include "messages.h"
#include "nfcinit.h"
#include "pcapng.h"
#include "trace_pcapng.h"
#include "trace_files.h"
#include "trace_format.h"
#include "trace_subcommands.h"
#include "trace_text.h"

namespace {

void Put_32(std::uint32_t value, std::string* out) {
  const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>((value >> 16) & 0xFF),
                         static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
  out->append(bytes, 4);
}

// The record header before the bytes shown, as facts/record_header.toml
// lays it out (docs/trace-format.md shows one).  Its answers byte lets a
// receive that shows no reply (it failed, say) be filtered by its
// command, in any capture cut from this one, without the send beside it.
// generated:begin record-header-cpp (from facts/record_header.toml; docs/testing.md)
struct Record_Header {
  unsigned char version;
  unsigned char call;
  unsigned char shown;
  unsigned char answers;
  std::uint32_t line;
  std::uint32_t thread;
  std::int32_t handle;
  std::uint32_t size;
  std::int32_t wait;
  std::int32_t result;
};
enum : std::size_t { kRecordHeader = 28 };
constexpr unsigned char kRecordVersion = 1;
constexpr unsigned char kAnswersKnown = 0x80;

// The header's bytes, appended to out.
void Put_Record_Header(const Record_Header& header, std::string* out) {
  out->push_back(static_cast<char>(header.version));
  out->push_back(static_cast<char>(header.call));
  out->push_back(static_cast<char>(header.shown));
  out->push_back(static_cast<char>(header.answers));
  Put_32(static_cast<std::uint32_t>(header.line), out);
  Put_32(static_cast<std::uint32_t>(header.thread), out);
  Put_32(static_cast<std::uint32_t>(header.handle), out);
  Put_32(static_cast<std::uint32_t>(header.size), out);
  Put_32(static_cast<std::uint32_t>(header.wait), out);
  Put_32(static_cast<std::uint32_t>(header.result), out);
}

// Trace_Call, as the header codes it.
unsigned char Call_Code(Trace_Call call) {
  switch (call) {
    case Trace_Call::kSend:
      return 0;
    case Trace_Call::kRecv:
      break;
  }
  return 1;
}

// Trace_Shown, as the header codes it.
unsigned char Shown_Code(Trace_Shown shown) {
  switch (shown) {
    case Trace_Shown::kFrame:
      return 0;
    case Trace_Shown::kStart:
      return 1;
    case Trace_Shown::kLength:
      return 2;
    case Trace_Shown::kResult:
      return 3;
    case Trace_Shown::kMaximum:
      return 4;
    case Trace_Shown::kNone:
      break;
  }
  return 5;
}
// generated:end record-header-cpp

// What a receive after this send answers, as the answers byte says it: a
// module replies to the frame sent last.
unsigned char Answered_By(const Trace_Transfer& send) {
  if (send.bytes.size() < kFrameHeader) return 0;
  const Command_Info* info = Find_Command(send.bytes[kFrameGroup], send.bytes[kFrameCode]);
  if (info == nullptr || info->code >= kAnswersKnown) return 0;
  return static_cast<unsigned char>(kAnswersKnown | info->code);
}

void Packet_Data(const Traced_Transfer& traced, unsigned char answers, std::string* out) {
  const Trace_Transfer& transfer = traced.transfer;
  Record_Header header{};
  header.version = kRecordVersion;
  header.call = Call_Code(transfer.call);
  header.shown = Shown_Code(transfer.shown);
  header.answers = transfer.call == Trace_Call::kSend ? 0 : answers;
  header.line = static_cast<std::uint32_t>(traced.line);
  header.thread = transfer.thread;
  header.handle = transfer.handle;
  header.size = transfer.size;
  header.wait = transfer.wait;
  header.result = transfer.result;
  out->clear();
  Put_Record_Header(header, out);
  out->append(transfer.bytes.begin(), transfer.bytes.end());
}

// Why a transfer failed or shows less than it carried; "" when neither.
std::string Transfer_Comment(const Trace_Transfer& transfer) {
  const std::string result = std::to_string(transfer.result);
  const std::string size = std::to_string(transfer.size);
  if (transfer.call == Trace_Call::kSend) {
    if (transfer.result < 0) return "Ant_Send failed (result " + result + ")";
    if (static_cast<unsigned int>(transfer.result) != transfer.size)
      return "Ant_Send took " + result + " of " + size + " bytes";
    if (transfer.shown == Trace_Shown::kNone) return "no frame shown: no buffer was offered";
    if (transfer.shown == Trace_Shown::kStart)
      return "the first " + std::to_string(transfer.bytes.size()) + " of " + size +
             " bytes offered";
    return "";
  }
  if (transfer.result < 0) return "Ant_Recv failed (result " + result + "): no reply";
  switch (transfer.shown) {
    case Trace_Shown::kNone:
      return "no reply shown: no buffer or no room was offered";
    case Trace_Shown::kMaximum:
      return "the reply's length byte says more than the maximum of " + size +
             " bytes: that many shown";
    case Trace_Shown::kResult:
      return "only the " + result + " bytes received shown (an earlier writer)";
    default:
      return "";
  }
}

// Seconds since 1970 of "2026-12-23T06:11:14Z"; false for anything else.
bool Parse_Date(const std::string& text, std::int64_t* seconds) {
  const char pattern[] = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != sizeof pattern - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return false;
  }
  const auto Number = [&text](std::size_t at, std::size_t count) {
    std::int64_t value = 0;
    for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const std::int64_t year = Number(0, 4);
  const std::int64_t month = Number(5, 2);
  const std::int64_t day = Number(8, 2);
  const std::int64_t hour = Number(11, 2);
  const std::int64_t minute = Number(14, 2);
  const std::int64_t second = Number(17, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return false;
  // Days from 1970-01-01 of the civil date (the proleptic Gregorian calendar).
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = y / 400;
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  const std::int64_t days = era * 146097 + day_of_era - 719468;
  *seconds = ((days * 24 + hour) * 60 + minute) * 60 + second;
  return true;
}

// The code page of "1252" (1 to 65535, written as the tracer writes it);
// false for anything else.
bool Parse_Code_Page(const std::string& text, unsigned* code_page) {
  if (text.empty() || text.size() > 5 || text[0] == '0') return false;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 0xFFFF) return false;
  *code_page = value;
  return true;
}

}  // namespace

Pcapng_Sink::Pcapng_Sink(Writer write, std::string name)
    : write_(std::move(write)), name_(std::move(name)) {
  Pcapng_Section("nfcinit " NFCINIT_VERSION_STRING " trace pcapng", &blocks_);
}

void Pcapng_Sink::Version(std::int64_t line) {
  Close_Session();
  ++sessions_;
  if (next_session_ != 0) sessions_ = next_session_;
  next_session_ = 0;
  session_line_ = line;
  header_.clear();
  comments_.clear();
  epoch_micros_ = 0;
  code_page_ = kNoCodePage;
  interface_written_ = false;
  answers_ = 0;
  lines_.Clear();
  Flush();
}

void Pcapng_Sink::Header(const std::string& key, const std::string& value) {
  header_ += (header_.empty() ? "" : ", ") + key + " " + value;
  std::int64_t seconds = 0;
  if (key == "code-page" && !Parse_Code_Page(value, &code_page_))
    comments_.push_back("header code-page " + value +
                        " is not a code page; the text is read as UTF-8, or else as Windows-1252");
  if (key != "date") return;
  if (Parse_Date(value, &seconds)) {
    epoch_micros_ = static_cast<std::uint64_t>(seconds) * 1000000;
  } else {
    comments_.push_back("header date " + value +
                        " is not a UTC time as the tracer writes it; times count from 0");
  }
}

void Pcapng_Sink::Error(const std::string& text) { comments_.push_back("error " + text); }

void Pcapng_Sink::Line(std::int64_t /*number*/, const std::string& line) { lines_.Line(line); }

void Pcapng_Sink::Transfer(const Traced_Transfer& traced) {
  Write_Interface();
  const Trace_Transfer& transfer = traced.transfer;
  // One packet, its strings kept from record to record.
  Pcapng_Packet& packet = packet_;
  packet.interface = static_cast<std::uint32_t>(interfaces_ - 1);
  packet.micros = epoch_micros_ + static_cast<std::uint64_t>(transfer.micros);
  packet.flags = transfer.call == Trace_Call::kSend ? kOutbound : kInbound;
  Packet_Data(traced, answers_, &packet.data);
  if (transfer.call == Trace_Call::kSend) answers_ = Answered_By(transfer);
  packet.original_length = static_cast<std::uint32_t>(kRecordHeader + transfer.bytes.size());
  if (transfer.shown == Trace_Shown::kStart) packet.original_length = kRecordHeader + transfer.size;
  packet.comments.clear();
  const std::string failure = Transfer_Comment(transfer);
  if (!failure.empty()) packet.comments.push_back(failure);
  Record_Text text = lines_.Take(transfer);
  packet.comments.insert(packet.comments.end(), std::make_move_iterator(text.notes.begin()),
                         std::make_move_iterator(text.notes.end()));
  for (std::string& comment : packet.comments) comment = Utf8_From_Code_Page(comment, code_page_);
  Pcapng_Packet_Block(packet, &blocks_);
  if (blocks_.size() >= (1U << 16)) Flush();
}

void Pcapng_Sink::Finish() {
  Close_Session();
  Flush();
}

// With the whole header read: the session's code page is known.
void Pcapng_Sink::Write_Interface() {
  if (interface_written_ || sessions_ == 0) return;
  interface_written_ = true;
  ++interfaces_;
  std::string description = "session " + std::to_string(sessions_) + " of " +
                            Utf8_From_Code_Page(name_, Command_Line_Code_Page()) + " (line " +
                            std::to_string(session_line_) + ")";
  if (!header_.empty()) description += ": " + Utf8_From_Code_Page(header_, code_page_);
  for (std::string& comment : comments_) comment = Utf8_From_Code_Page(comment, code_page_);
  Pcapng_Interface(kLinkTypeUser0, "nfcinit trace", description, comments_, &blocks_);
}

void Pcapng_Sink::Flush() {
  if (blocks_.empty()) return;
  write_(blocks_);
  blocks_.clear();
}

// Every subcommand takes the host as it may change it; this one only reads it.
// cppcheck-suppress constParameter
Outcome Trace_Pcapng(Host& /*host*/, const Words& words) {
  const Words arguments = Trace_Arguments(words, 2, 2, "TRACE OUT");
  Trace_Input input(arguments[1], arguments[0]);
  Trace_Output output(arguments[2], input, arguments[0]);
  Pcapng_Sink sink([&output](const std::string& blocks) { output.Write(blocks); }, input.Name());
  Read_Whole_Trace(&input, &sink, &output, arguments[0]);
  sink.Finish();
  output.Finish();
  return Outcome::kSuccess;
}
