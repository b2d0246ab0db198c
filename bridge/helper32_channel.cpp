#include "helper32_channel.h"

#include "handoff.h"

namespace nfcinit_bridge {
namespace {

HANDLE As_Handle(unsigned value) {
  return reinterpret_cast<HANDLE>(  // NOLINT(performance-no-int-to-ptr)
      static_cast<ULONG_PTR>(value));
}

// The host's handle value, taken into this process with access and not
// inheritable, so that nothing this process starts gets it; null when the
// host has no such handle, or not one that allows it.
HANDLE Take(HANDLE host, unsigned value, DWORD access) {
  HANDLE taken = nullptr;
  if (DuplicateHandle(host, As_Handle(value), GetCurrentProcess(), &taken, access, FALSE, 0) == 0)
    return nullptr;
  return taken;
}

// The host: another process, still running, opened just long enough to
// take the channel's handles from it; kept only as something to wait on.
HANDLE Open_Host(unsigned id, const Handed_Handles& handed, HANDLE* section,
                 Opened_Channel* opened) {
  if (id == GetCurrentProcessId()) return nullptr;
  HANDLE host = OpenProcess(PROCESS_DUP_HANDLE | SYNCHRONIZE, FALSE, id);
  if (host == nullptr) return nullptr;
  if (WaitForSingleObject(host, 0) == WAIT_TIMEOUT) {
    *section = Take(host, handed.section, FILE_MAP_READ | FILE_MAP_WRITE);
    opened->request_event = Take(host, handed.request_event, SYNCHRONIZE | EVENT_MODIFY_STATE);
    opened->reply_event = Take(host, handed.reply_event, SYNCHRONIZE | EVENT_MODIFY_STATE);
  }
  // The right to take its handles goes before anything else is loaded here.
  HANDLE waitable = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), host, GetCurrentProcess(), &waitable, SYNCHRONIZE, FALSE,
                      DUPLICATE_CLOSE_SOURCE) == 0)
    return nullptr;
  return waitable;
}

}  // namespace

// What was handed must be the host's channel: a live process other than
// this one, two events, and a section of the channel's size whose header
// the host has written and no helper has answered.  Resetting each event
// tells an event from any other object; neither has been set yet (each
// side sets the other's only once it said it sleeps).
bool Open_Channel(const Handed_Handles& handed, Opened_Channel* opened) {
  *opened = Opened_Channel{};
  HANDLE section = nullptr;
  opened->host = Open_Host(handed.host_id, handed, &section, opened);
  if (opened->host == nullptr || section == nullptr || opened->request_event == nullptr ||
      opened->reply_event == nullptr || ResetEvent(opened->request_event) == 0 ||
      ResetEvent(opened->reply_event) == 0)
    return false;
  opened->channel = static_cast<Channel*>(
      MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kSectionSize));
  CloseHandle(section);  // the view keeps the section
  if (opened->channel == nullptr) return false;
  const Header& header = opened->channel->header;
  return Load(&header.magic) == kChannelMagic && Load(&header.request_number) == kStartRequest &&
         Load(&header.reply_number) == 0 && Load(&header.helper_state) == kHelperStarting;
}

// With this image's version (NFCINIT_BRIDGE_VERSION), and state.
void Answer_Start(const Opened_Channel& opened, Helper_State state) {
  Header& header = opened.channel->header;
  Store(&header.helper_version, kThisVersion);
  Store(&header.helper_state, state);
  Publish(&header.reply_number, kStartRequest, &header.host_sleeping, opened.reply_event);
}

}  // namespace nfcinit_bridge
