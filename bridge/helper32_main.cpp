// nfcinit-bridge32.exe: the 32-bit process in which a 64-bit host's calls
// run.  nfcinit64.dll starts it with the channel's handles (channel.h); it
// checks what it was handed before it uses any of it, loads nfcinit.dll
// (and so ANTINTERFACE.DLL) from its own folder by full path through
// nfcinit_loader.h, answers the start request, and then runs each request
// in nfcinit.dll until the host asks it to end or ends itself.  It has no
// window and no console, and no C runtime (/entry:Helper_Main).
#include <windows.h>

#include "channel.h"
#include "handoff.h"
#include "helper32_arguments.h"
#include "nfcinit_loader.h"
#include "text_line.h"

namespace {

using namespace nfcinit_bridge;

struct Opened_Channel {
  Channel* channel;
  HANDLE request_event;
  HANDLE reply_event;
  HANDLE host;
};

// A handle is a number: the one the host gave, valid here because the
// handle was inherited.
HANDLE As_Handle(unsigned value) {
  return reinterpret_cast<HANDLE>(  // NOLINT(performance-no-int-to-ptr)
      static_cast<ULONG_PTR>(value));
}

// The handed values must be the host's channel: two objects to wait on, a
// process that is still running, and a section of the channel's size whose
// header the host has written and no helper has answered.
bool Open_Channel(const Handed_Handles& handed, Opened_Channel* opened) {
  opened->request_event = As_Handle(handed.request_event);
  opened->reply_event = As_Handle(handed.reply_event);
  opened->host = As_Handle(handed.host_process);
  if (WaitForSingleObject(opened->request_event, 0) == WAIT_FAILED ||
      WaitForSingleObject(opened->reply_event, 0) == WAIT_FAILED ||
      GetProcessId(opened->host) == 0 || WaitForSingleObject(opened->host, 0) != WAIT_TIMEOUT)
    return false;
  opened->channel = static_cast<Channel*>(
      MapViewOfFile(As_Handle(handed.section), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kSectionSize));
  if (opened->channel == nullptr) return false;
  const Header& header = opened->channel->header;
  return Load(&header.magic) == kChannelMagic && Load(&header.request_number) == kStartRequest &&
         Load(&header.reply_number) == 0 && Load(&header.helper_state) == kHelperStarting;
}

// nfcinit.dll from this program's folder (and first, when NFCINIT_ANTENNA
// names it, the module's own ANTINTERFACE.DLL, as nfcinit_loader.h does);
// on failure the reason, in the loader's words, with the file at fault.
bool Load_Library(Nfcinit_Dll* dll, Header* header) {
  static const char kName[] = "nfcinit.dll";
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  unsigned folder_end = 0;
  for (unsigned i = 0; i < length; ++i)
    if (path[i] == '\\' || path[i] == '/') folder_end = i + 1;
  Text_Line reason(header->reason, kReasonSize);
  if (length == 0 || length >= MAX_PATH || folder_end + sizeof kName > MAX_PATH) {
    reason.Add("the path of nfcinit-bridge32.exe's folder is too long for nfcinit_loader.h");
    return false;
  }
  for (unsigned i = 0; i < sizeof kName; ++i) path[folder_end + i] = kName[i];
  const int error = Nfcinit_Load(dll, path);
  if (error == NFCINIT_LOAD_OK) return true;
  if (dll->antenna_named != 0 && dll->path[0] == '\0') {
    // The ANTINTERFACE.DLL that NFCINIT_ANTENNA names, which the host's
    // environment gave this process: the loader's whole line about it.
    WCHAR line[NFCINIT_LOAD_MESSAGE_SIZE];
    Nfcinit_Load_MessageW(dll, line, NFCINIT_LOAD_MESSAGE_SIZE);
    reason.Add_Wide(line);
    return false;
  }
  const bool antenna_at_fault = error == NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL ||
                                error == NFCINIT_LOAD_ANTENNA_WITHOUT_IMPORTS;
  reason.Add(Nfcinit_Load_Error_Text(error))
      .Add(": ")
      .Add_Ansi(antenna_at_fault && dll->antenna_path[0] != '\0' ? dll->antenna_path : dll->path);
  return false;
}

// Runs the request in nfcinit.dll; false when it names no operation.
bool Run(const Nfcinit_Dll& dll, Request* request, Reply* reply) {
  const int handle = request->handle;
  const unsigned char* a = request->arguments;
  unsigned char* data = request->has_buffer != 0 ? request->data : nullptr;
  switch (request->operation) {
    case kFindTarget:
      reply->result = dll.Find_Target(handle, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                                      request->count, data);
      return true;
    case kDepReq:
      reply->result = dll.DEP_REQ(handle, a[0], a[1], a[2], request->count, data);
      return true;
    case kRlsReq:
      reply->result = dll.RLS_REQ(handle, a[0], a[1]);
      return true;
    case kDslReq:
      reply->result = dll.DSL_REQ(handle);
      return true;
    case kWupReq:
      reply->result = dll.WUP_REQ(handle);
      return true;
    case kTarget:
      reply->result = dll.Target(handle, request->has_buffer != 0 ? reply->out : nullptr);
      return true;
    default:
      return false;
  }
}

// Answers the start request (channel.h) with state.
void Answer_Start(const Opened_Channel& opened, Helper_State state) {
  Header& header = opened.channel->header;
  Store(&header.helper_version, kThisVersion);
  Store(&header.helper_state, state);
  Publish(&header.reply_number, kStartRequest, &header.host_sleeping, opened.reply_event);
}

[[noreturn]] void Serve(const Opened_Channel& opened, const Nfcinit_Dll& dll) {
  Clock clock;
  clock.Set_Up();
  Header& header = opened.channel->header;
  for (unsigned number = kStartRequest + 1;; ++number) {
    if (Wait_For(clock, &header.request_number, number, &header.helper_sleeping,
                 opened.request_event, opened.host, INFINITE) != Wait_Result::kArrived)
      ExitProcess(kExitHostEnded);
    Request* request = &opened.channel->request;
    if (request->operation == kQuit) ExitProcess(kExitQuit);
    if (!Run(dll, request, &opened.channel->reply)) ExitProcess(kExitBadRequest);
    Publish(&header.reply_number, number, &header.host_sleeping, opened.reply_event);
  }
}

}  // namespace

extern "C" int WINAPI Helper_Main() {
  // No dialog may wait for a person: a fault ends the process, which the
  // host then sees.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  Handed_Handles handed;
  Opened_Channel opened;
  if (!Read_Handed_Handles(GetCommandLineW(), &handed) || !Open_Channel(handed, &opened))
    ExitProcess(kExitBadArguments);
  if (Load(&opened.channel->header.host_version) != kThisVersion) {
    Answer_Start(opened, kHelperOtherVersion);
    ExitProcess(kExitNotStarted);
  }
  Nfcinit_Dll dll;
  if (!Load_Library(&dll, &opened.channel->header)) {
    Answer_Start(opened, kHelperLoadFailed);
    ExitProcess(kExitNotStarted);
  }
  Answer_Start(opened, kHelperReady);
  Serve(opened, dll);
}
