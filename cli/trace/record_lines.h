// The indented lines a writer puts after a record: the frame's decoded
// fields, as the frame decoder gives them (with or without the simulated
// module's meanings), then the writer's notes ("only 2 of 3 bytes taken
// (send=short, exchange 1)").  trace pcapng keeps the notes as comments,
// trace json and trace follow the fields and the notes apart.
#ifndef NFCINIT_CLI_TRACE_RECORD_LINES_H
#define NFCINIT_CLI_TRACE_RECORD_LINES_H

#include <string>
#include <vector>

#include "decoded_frames.h"
#include "trace_format.h"

struct Record_Text {
  // The fields of the record's bytes: the lines the writer wrote when they
  // are the decoder's, else the decoder's own (the simulated module's
  // meanings, as nfcinit decode gives them); none for shown=none.
  std::vector<std::string> fields;
  bool simulated = true;           // which meanings the fields give a reply
  std::vector<std::string> notes;  // the indented lines past the fields
};

class Record_Lines {
 public:
  // Each line of the trace as Trace_Sink::Line gets it; the indented ones
  // are kept, without their indent and line end, for the next record.
  void Line(const std::string& line);

  // The record's lines told apart, from the lines kept since the last
  // call, which are then let go.
  Record_Text Take(const Trace_Transfer& transfer);

  // Forgets the lines kept: a new session starts.
  void Clear() { count_ = 0; }

  Decoded_Frames& Decoded() { return decoded_; }

 private:
  std::vector<std::string> indented_;  // kept from record to record, for their storage
  std::size_t count_ = 0;
  Decoded_Frames decoded_;
};

#endif
