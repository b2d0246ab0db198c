// A trace as a pcapng capture, record by record as it streams: one section,
// one interface for each session (written before its first packet, since
// the header lines come before the records), one packet for each record.
// trace pcapng writes it to a file; the extcap capture interface to
// Wireshark's pipe, as the trace grows.
#ifndef NFCINIT_CLI_TRACE_TRACE_PCAPNG_H
#define NFCINIT_CLI_TRACE_TRACE_PCAPNG_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pcapng.h"
#include "record_lines.h"
#include "trace_format.h"

class Pcapng_Sink : public Trace_Sink {
 public:
  // write gets the blocks, a few at a time; name is the trace's, for each
  // interface's description ("session 1 of session.trace (line 1)").
  using Writer = std::function<void(const std::string& blocks)>;
  Pcapng_Sink(Writer write, std::string name);

  void Version(std::int64_t line) override;
  void Header(const std::string& key, const std::string& value) override;
  void Error(const std::string& text) override;
  void Line(std::int64_t number, const std::string& line) override;
  void Transfer(const Traced_Transfer& traced) override;

  // The number the next session has in its trace, when it is not one more
  // than the last one's: a trace followed from its new records, or read
  // again from its start after it was truncated.
  void Number_Next_Session(std::int64_t number) { next_session_ = number; }

  // Hands on the blocks made so far.
  void Flush();

  // After the last line: the last session's interface, if it had no
  // records, and every block.
  void Finish();

 private:
  void Write_Interface();
  // A session without records still gets its interface, with its header.
  void Close_Session() { Write_Interface(); }

  Writer write_;
  std::string name_;
  std::string blocks_;
  std::int64_t sessions_ = 0;
  std::int64_t next_session_ = 0;
  std::int64_t interfaces_ = 0;
  std::int64_t session_line_ = 0;
  std::string header_;
  std::vector<std::string> comments_;
  std::uint64_t epoch_micros_ = 0;
  unsigned code_page_ = 0;  // that the session's text is written in (trace_text.h)
  bool interface_written_ = false;
  unsigned char answers_ = 0;  // what the session's next receive answers (byte 3)
  Record_Lines lines_;
  Pcapng_Packet packet_;
};

#endif
