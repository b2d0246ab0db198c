// trace redact TRACE OUT: the trace with what identifies a target or a
// machine replaced by stable placeholders, and nothing else changed, so
// that it can be attached to a bug report and still replays both ways.
//   - Each target identifier, learned from the replies that carry it
//     (Find_Target's and Target's, as decode reads them), becomes as many
//     bytes numbering it: the first 4-byte identifier 00 00 00 01, the
//     second 00 00 00 02.  It is replaced there, and wherever it comes back
//     later: in the data of frames either way, and written as spaced hex
//     in any other line (decoded fields, notes, the host's own output), if
//     it has at least kLeastEchoed bytes (shorter ones would match by
//     chance).  The decoded fields of a changed frame are decoded again.
//   - The header's host and real paths become <host 1>, <real 1> (also
//     where an error line or any other line names them), its pid <pid 1>.
// Each line keeps its own ending; line numbers stay as they were.
#include <iostream>
#include <map>

#include "decoded_frames.h"
#include "frame_fields.h"
#include "messages.h"
#include "trace_files.h"
#include "trace_format.h"
#include "trace_subcommands.h"

namespace {

constexpr std::size_t kLeastEchoed = 3;

// One kind of value and its placeholders, numbered as first met.
class Placeholders {
 public:
  explicit Placeholders(std::string word) : word_(std::move(word)) {}

  const std::string& For(const std::string& value) {
    auto found = values_.find(value);
    if (found == values_.end())
      found = values_.emplace(value, "<" + word_ + " " + std::to_string(values_.size() + 1) + ">")
                  .first;
    return found->second;
  }

  const std::map<std::string, std::string>& Values() const { return values_; }

 private:
  std::string word_;
  std::map<std::string, std::string> values_;
};

bool Is_Hex_Digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The lines of one record and those after it, as read.
struct Pending_Line {
  std::int64_t number;
  std::string text;  // without its CR
  bool carriage_return;
};

class Redact_Sink : public Trace_Sink {
 public:
  explicit Redact_Sink(Trace_Output* output) : output_(output) {}

  void Header(const std::string& key, const std::string& value) override {
    if (key == "host") hosts_.For(value);
    if (key == "real") reals_.For(value);
    if (key == "pid") pids_.For(value);
  }

  void Line(std::int64_t number, const std::string& line) override {
    const bool carriage_return = !line.empty() && line.back() == '\r';
    // The lines in hand keep their strings from record to record.
    if (pending_count_ == pending_.size()) pending_.emplace_back();
    Pending_Line& pending = pending_[pending_count_++];
    pending.number = number;
    pending.text.assign(line, 0, line.size() - (carriage_return ? 1 : 0));
    pending.carriage_return = carriage_return;
  }

  // The record's lines are all in hand: learn, replace, write them.
  void Transfer(const Traced_Transfer& traced) override {
    const Trace_Transfer& transfer = traced.transfer;
    const Frame_Kind kind =
        transfer.call == Trace_Call::kSend ? Frame_Kind::kCommand : Frame_Kind::kReply;
    std::size_t at = 0;
    std::size_t length = 0;
    if (kind == Frame_Kind::kReply && Identifier_In_Reply(transfer.bytes, &at, &length) &&
        length > 0)
      Learn(Bytes(transfer.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  transfer.bytes.begin() + static_cast<std::ptrdiff_t>(at + length)));
    Bytes redacted = transfer.bytes;
    if (length > 0) Replace_At(at, length, &redacted);
    Replace_In_Data(Data_Start(kind, redacted), transfer.bytes, &redacted);
    Flush(traced, kind, redacted);
  }

  // After the last line: what follows the last record.
  void Finish() {
    Traced_Transfer none;
    none.line = -1;
    Flush(none, Frame_Kind::kCommand, {});
    output_->Write(out_);
    out_.clear();
  }

  std::string Summary() const {
    return "trace redact: replaced " + Counted(identifiers_.size(), "identifier") + " (" +
           Counted(places_, "place") + "), " + Counted(hosts_.Values().size(), "host path") + ", " +
           Counted(reals_.Values().size(), "real-library path") + ", " +
           Counted(pids_.Values().size(), "pid") + "; nothing else changed";
  }

 private:
  struct Identifier {
    // cppcheck-suppress unusedStructMember
    Bytes placeholder;
    std::string text;              // as spaced hex
    std::string placeholder_text;  // likewise
  };

  void Learn(const Bytes& identifier) {
    if (identifiers_.count(identifier) != 0) return;
    // The n-th identifier of its length: n in as many bytes, big-endian.
    std::size_t number = ++of_length_[identifier.size()];
    Bytes placeholder(identifier.size(), 0x00);
    for (std::size_t i = placeholder.size(); i-- > 0 && number > 0; number >>= 8)
      placeholder[i] = static_cast<unsigned char>(number & 0xFF);
    identifiers_[identifier] = {placeholder, Hex_Bytes(identifier), Hex_Bytes(placeholder)};
  }

  void Replace_At(std::size_t at, std::size_t length, Bytes* bytes) {
    const Bytes original(bytes->begin() + static_cast<std::ptrdiff_t>(at),
                         bytes->begin() + static_cast<std::ptrdiff_t>(at + length));
    const auto found = identifiers_.find(original);
    if (found == identifiers_.end()) return;
    std::copy(found->second.placeholder.begin(), found->second.placeholder.end(),
              bytes->begin() + static_cast<std::ptrdiff_t>(at));
    ++places_;
  }

  // Identifiers that come back in the data, matched in what was recorded.
  void Replace_In_Data(std::size_t from, const Bytes& original, Bytes* bytes) {
    for (std::size_t at = from; at < original.size();) {
      std::size_t matched = 0;
      for (const auto& identifier : identifiers_) {
        const Bytes& value = identifier.first;
        if (value.size() < kLeastEchoed || value.size() > original.size() - at) continue;
        if (std::equal(value.begin(), value.end(),
                       original.begin() + static_cast<std::ptrdiff_t>(at))) {
          matched = value.size();
          break;
        }
      }
      if (matched == 0) {
        ++at;
        continue;
      }
      Replace_At(at, matched, bytes);
      at += matched;
    }
  }

  // Appends text with every identifier written as spaced hex (a whole run
  // of pairs) and every path named in the header replaced.  Most lines
  // hold neither, and are appended as they are.
  void Append_Redacted(const std::string& text, std::string* out) {
    if (!Names_Any(text)) {
      out->append(text);
      return;
    }
    std::string redacted = text;
    Replace_Identifiers(&redacted);
    Replace_Paths(&redacted);
    out->append(redacted);
  }

  bool Names_Any(const std::string& text) const {
    for (const auto& identifier : identifiers_)
      if (identifier.first.size() >= kLeastEchoed &&
          text.find(identifier.second.text) != std::string::npos)
        return true;
    for (const Placeholders* paths : {&hosts_, &reals_})
      for (const auto& path : paths->Values())
        if (!path.first.empty() && text.find(path.first) != std::string::npos) return true;
    return false;
  }

  void Replace_Identifiers(std::string* text) {
    for (const auto& identifier : identifiers_) {
      const Identifier& values = identifier.second;
      if (identifier.first.size() < kLeastEchoed) continue;
      for (std::size_t at = text->find(values.text); at != std::string::npos;
           at = text->find(values.text, at + 1)) {
        const std::size_t end = at + values.text.size();
        const bool whole = (at == 0 || !Is_Hex_Digit((*text)[at - 1])) &&
                           (end == text->size() || !Is_Hex_Digit((*text)[end]));
        if (!whole) continue;
        // The same length: positions after it stay where they were.
        text->replace(at, values.text.size(), values.placeholder_text);
        ++places_;
      }
    }
  }

  void Replace_Paths(std::string* text) const {
    for (const Placeholders* paths : {&hosts_, &reals_}) {
      for (const auto& path : paths->Values()) {
        if (path.first.empty()) continue;
        for (std::size_t at = text->find(path.first); at != std::string::npos;
             at = text->find(path.first, at + path.second.size()))
          text->replace(at, path.first.size(), path.second);
      }
    }
  }

  std::string Redacted_Header(const std::string& text) {
    const std::size_t key_end = text.find(' ', 7);
    const std::string key = text.substr(7, key_end == std::string::npos ? key_end : key_end - 7);
    const std::string value = key_end == std::string::npos ? "" : text.substr(key_end + 1);
    Placeholders* kind = key == "host"   ? &hosts_
                         : key == "real" ? &reals_
                         : key == "pid"  ? &pids_
                                         : nullptr;
    if (kind == nullptr) {
      std::string redacted;
      Append_Redacted(text, &redacted);
      return redacted;
    }
    return "header " + key + " " + kind->For(value);
  }

  // Writes the lines in hand: record's (if line >= 0) and those after it.
  void Flush(const Traced_Transfer& traced, Frame_Kind kind, const Bytes& redacted) {
    const bool changed = traced.line >= 0 && redacted != traced.transfer.bytes;
    std::vector<std::string> decoded;
    std::vector<std::string> decoded_again;
    if (changed) {
      const bool simulated = Describes(traced.transfer.bytes, kind, true);
      decoded = Decoded(traced.transfer.bytes, kind, simulated);
      decoded_again = Decoded(redacted, kind, simulated);
    }
    std::size_t next_decoded = 0;
    bool after_bytes = false;
    for (std::size_t i = 0; i < pending_count_; ++i) {
      const Pending_Line& line = pending_[i];
      if (line.number == traced.bytes_line && traced.bytes_line != 0) {
        out_ += changed ? line.text.substr(0, 3) + " " + Hex_Bytes(redacted) : line.text;
        after_bytes = true;
      } else if (after_bytes && next_decoded < decoded.size() &&
                 line.text.compare(0, 4, "    ") == 0 &&
                 line.text.compare(4, std::string::npos, decoded[next_decoded]) == 0) {
        out_ += "    " + decoded_again[next_decoded++];
      } else {
        after_bytes = after_bytes && line.text.compare(0, 4, "    ") == 0;
        if (line.number == traced.line)
          out_ += line.text;
        else if (line.text.compare(0, 7, "header ") == 0)
          out_ += Redacted_Header(line.text);
        else
          Append_Redacted(line.text, &out_);
      }
      out_ += line.carriage_return ? "\r\n" : "\n";
    }
    pending_count_ = 0;
    if (out_.size() >= (1U << 16)) {
      output_->Write(out_);
      out_.clear();
    }
  }

  // Whether the record's decoded lines would be the simulated module's.
  bool Describes(const Bytes& bytes, Frame_Kind kind, bool simulated) {
    if (kind == Frame_Kind::kCommand) return true;
    const std::vector<std::string>& lines = Decoded(bytes, kind, simulated);
    std::size_t at = 0;
    bool after_bytes = false;
    for (std::size_t i = 0; i < pending_count_; ++i) {
      const Pending_Line& line = pending_[i];
      if (line.text.compare(0, 4, "<<< ") == 0) after_bytes = true;
      if (!after_bytes || line.text.compare(0, 4, "    ") != 0 || at >= lines.size()) continue;
      if (line.text.substr(4) != lines[at++]) return false;
    }
    return at == lines.size();
  }

  const std::vector<std::string>& Decoded(const Bytes& bytes, Frame_Kind kind, bool simulated) {
    return kind == Frame_Kind::kCommand ? decoded_.Command(bytes)
                                        : decoded_.Reply(bytes, simulated);
  }

  Trace_Output* output_;
  Decoded_Frames decoded_;
  std::vector<Pending_Line> pending_;
  std::size_t pending_count_ = 0;
  std::string out_;
  std::map<Bytes, Identifier> identifiers_;
  std::map<std::size_t, std::size_t> of_length_;
  std::size_t places_ = 0;
  Placeholders hosts_{"host"};
  Placeholders reals_{"real"};
  Placeholders pids_{"pid"};
};

}  // namespace

// Every subcommand takes the host as it may change it; this one only reads it.
// cppcheck-suppress constParameter
Outcome Trace_Redact(Host& /*host*/, const Words& words) {
  const Words arguments = Trace_Arguments(words, 2, 2, "TRACE OUT");
  Trace_Input input(arguments[1], arguments[0]);
  Trace_Output output(arguments[2], input, arguments[0]);
  Redact_Sink sink(&output);
  Read_Whole_Trace(&input, &sink, &output, arguments[0]);
  sink.Finish();
  output.Finish();
  // The summary goes where the trace does not.
  if (output.To_Standard_Output())
    Print_Error(sink.Summary());
  else
    std::cout << sink.Summary() << '\n';
  return Outcome::kSuccess;
}
