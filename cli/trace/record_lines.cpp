#include "record_lines.h"

#include <algorithm>

void Record_Lines::Line(const std::string& line) {
  if (line.compare(0, 4, "    ") != 0) return;
  const std::size_t end = line.size() - (line.back() == '\r' ? 1 : 0);
  if (count_ == indented_.size()) indented_.emplace_back();
  indented_[count_++].assign(line, 4, end - std::min<std::size_t>(end, 4));
}

Record_Text Record_Lines::Take(const Trace_Transfer& transfer) {
  Record_Text text;
  const bool has_bytes = transfer.shown != Trace_Shown::kNone;
  const bool send = transfer.call == Trace_Call::kSend;
  std::size_t decoded = 0;
  if (has_bytes) {
    for (const bool simulated : {true, false}) {
      const std::vector<std::string>& fields =
          send ? decoded_.Command(transfer.bytes) : decoded_.Reply(transfer.bytes, simulated);
      if (fields.size() <= count_ && std::equal(fields.begin(), fields.end(), indented_.begin())) {
        decoded = fields.size();
        text.simulated = simulated;
        break;
      }
      if (send) break;
    }
    text.fields = decoded > 0 ? std::vector<std::string>(
                                    indented_.begin(),
                                    indented_.begin() + static_cast<std::ptrdiff_t>(decoded))
                  : send ? decoded_.Command(transfer.bytes)
                         : decoded_.Reply(transfer.bytes, true);
  }
  text.notes.assign(indented_.begin() + static_cast<std::ptrdiff_t>(decoded),
                    indented_.begin() + static_cast<std::ptrdiff_t>(count_));
  count_ = 0;
  return text;
}
