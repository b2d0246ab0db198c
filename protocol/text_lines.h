// Text read one line at a time, each line bounded, so that no input takes
// more memory than its longest allowed line however long its own lines
// are: the trace reader's lines (docs/trace-format.md) and, with the same
// bound, the lines of run's scripts (docs/cli.md).
#ifndef NFCINIT_PROTOCOL_TEXT_LINES_H
#define NFCINIT_PROTOCOL_TEXT_LINES_H

#include <cstddef>
#include <istream>
#include <string>

// The most bytes a line holds before its LF (a CR before the LF counts):
// 1 MiB, far more than any record, header path or script line needs.
enum : std::size_t { kMaxLineBytes = 1048576 };

enum class Line_Read {
  kLine,     // a line, without its LF
  kEnd,      // no more lines
  kTooLong,  // more than kMaxLineBytes before the LF; nothing more of it was read
  kFailed,   // the stream failed (a read error, a folder); why, if known, in reason
};

// Reads the next line of input into line.  A last line without LF is a
// line; after kTooLong (more than maximum bytes) and kFailed the rest of
// input is left unread.
Line_Read Read_Line(std::istream& input, std::string* line, std::string* reason,
                    std::size_t maximum = kMaxLineBytes);

#endif
