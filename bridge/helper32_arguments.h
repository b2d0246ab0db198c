// What nfcinit-bridge32.exe is handed on its command line (channel.h):
//
//   "C:\...\nfcinit-bridge32.exe" 1234 1236 1240 1244
//
// the four handle values, in decimal.  Read strictly, before the helper
// touches any of them: the program's own name first (quoted or not), then
// exactly four numbers, each at least 1 and below 2^32, all different, with
// spaces or tabs between and nothing else after them.  Plain code without
// Windows calls, so that the native tests run it.
#ifndef NFCINIT_BRIDGE_HELPER32_ARGUMENTS_H
#define NFCINIT_BRIDGE_HELPER32_ARGUMENTS_H

namespace nfcinit_bridge {

struct Handed_Handles {
  unsigned section;
  unsigned request_event;
  unsigned reply_event;
  unsigned host_process;
};

// False when command_line is not of that form.
bool Read_Handed_Handles(const wchar_t* command_line, Handed_Handles* handed);

}  // namespace nfcinit_bridge

#endif
