// Following a trace that another process is writing, as tail -f follows a
// file: trace follow prints its records, the extcap capture interface
// streams them to Wireshark.  Each poll reads what the file gained since the
// last one and hands on every record that is whole, in order, each once:
//   - a file that is not there yet is waited for;
//   - a new session appended is a new session (its version line);
//   - a file truncated, rewritten, replaced or removed and made again is
//     read again from its start, as a trace of its own (a record whole
//     before that is handed on first; one still waiting for its bytes line
//     is not a record);
//   - a last line without its line end waits for it.
// A record goes on once the next record line comes, so that its decoded
// lines and notes go with it; the last record of the file goes on at the
// first poll that finds nothing more, since a writer writes a record's
// lines together.  Every read opens the file afresh, shared, so that the
// writer may append, truncate, rename or delete it meanwhile.
#ifndef NFCINIT_CLI_TRACE_TRACE_FOLLOW_H
#define NFCINIT_CLI_TRACE_TRACE_FOLLOW_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "trace_format.h"

// A Trace_Sink for a trace that is followed: the events of Trace_Sink, in
// the order Stream_Trace gives them, and two more.
class Follow_Sink : public Trace_Sink {
 public:
  // Right before each Version: the session's number in the file as it is
  // now, from 1 (after a truncation the first session is 1 again).
  virtual void Session(std::int64_t /*number*/) {}
  // What happened to the file, for people: "session.trace was truncated;
  // reading it again from its start".
  virtual void Notice(const std::string& /*text*/) {}
};

enum class Follow_From {
  kStart,       // every record of the file
  kNewRecords,  // only those that become whole after the first read; the
                // session they belong to still starts with its version line
                // and header
};

class Trace_Follower {
 public:
  Trace_Follower(std::string path, Follow_From from, Follow_Sink* sink);
  ~Trace_Follower();
  Trace_Follower(const Trace_Follower&) = delete;
  Trace_Follower& operator=(const Trace_Follower&) = delete;

  // Reads what is new.  "" or what ends the following, naming the file: a
  // folder where the trace should be, a line that no writer writes
  // ("session.trace line 7: ...", as the trace reader names it) or one over
  // 1 MiB, a read that failed.  A file
  // that cannot be opened is tried again at the next poll (one notice).
  std::string Poll();

  // At the end: the record in hand, if whole, goes on.
  void Finish();

 private:
  class File_State;
  std::unique_ptr<File_State> state_;
};

// Polls follower every poll_ms, calling after_poll after each poll, until
// after_poll returns false or the process is asked to end (Ctrl-C,
// SIGTERM; on Windows a console's Ctrl-C, Ctrl-Break or close), and
// then polls once more, for all that was written by then; then finishes
// it.  Returns the error that ended it, or "".
std::string Follow_Until_Stopped(Trace_Follower* follower, int poll_ms,
                                 const std::function<bool()>& after_poll);

#endif
