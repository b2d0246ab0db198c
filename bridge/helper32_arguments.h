// What nfcinit-bridge32.exe is handed on its command line (channel.h):
//
//   "C:\...\nfcinit-bridge32.exe" 5120 1234 1236 1240
//
// the host's process id, then the values of the section and the two
// events in the host's handle table, all in decimal.  Read strictly,
// before the helper touches any of them: the program's own name first
// (quoted or not), then exactly four numbers, each at least 1 and below
// 2^32, with spaces or tabs between and nothing else after them.  The
// three handle values are all different and below 2^31: a value above is
// one of Windows' pseudo handles as a 32-bit number (4294967295 is
// GetCurrentProcess(), 4294967294 GetCurrentThread()), never a handle of
// a table.  Plain code without Windows calls, so that the native tests
// run it.
#ifndef NFCINIT_BRIDGE_HELPER32_ARGUMENTS_H
#define NFCINIT_BRIDGE_HELPER32_ARGUMENTS_H

namespace nfcinit_bridge {

struct Handed_Handles {
  unsigned host_id;  // a process id
  unsigned section;  // the rest: handle values in the host's table
  unsigned request_event;
  unsigned reply_event;
};

// False when command_line is not of that form.
bool Read_Handed_Handles(const wchar_t* command_line, Handed_Handles* handed);

}  // namespace nfcinit_bridge

#endif
