// nfcinit-bridge32.exe: the 32-bit process in which a 64-bit host's calls
// run.  nfcinit64.dll starts it naming the channel (channel.h); it takes
// the channel's handles from its host and checks them before it uses any
// of them (helper32_channel.h), loads nfcinit.dll (and so
// ANTINTERFACE.DLL) from its own folder by full path through
// nfcinit_loader.h, answers the start request, and then runs each request
// in nfcinit.dll until the host asks it to end or ends itself.  It has no
// window and no console, and no C runtime (/entry:Helper_Main).
#include <windows.h>

#include "channel.h"
#include "handoff.h"
#include "helper32_arguments.h"
#include "helper32_channel.h"
#include "nfcinit_loader.h"
#include "text_line.h"

namespace {

using namespace nfcinit_bridge;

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
  const unsigned char count = request->count;
  unsigned char* data = request->has_buffer != 0 ? request->data : nullptr;
  unsigned char* out = request->has_buffer != 0 ? reply->out : nullptr;
  int& result = reply->result;
  switch (request->operation) {
    // generated:begin helper-calls-cpp (from facts/operations.toml; docs/testing.md)
    case kFindTarget:
      result = dll.Find_Target(handle, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], count, data);
      return true;
    case kDepReq:
      result = dll.DEP_REQ(handle, a[0], a[1], a[2], count, data);
      return true;
    case kRlsReq:
      result = dll.RLS_REQ(handle, a[0], a[1]);
      return true;
    case kDslReq:
      result = dll.DSL_REQ(handle);
      return true;
    case kWupReq:
      result = dll.WUP_REQ(handle);
      return true;
    case kTarget:
      result = dll.Target(handle, out);
      return true;
    // generated:end helper-calls-cpp
    default:
      return false;
  }
}

[[noreturn]] void Serve(const Opened_Channel& opened, const Nfcinit_Dll& dll) {
  Clock clock;
  Set_Up_Clock(&clock);
  // Its waits for the host's next request.
  Spin_History history;
  Header& header = opened.channel->header;
  for (unsigned number = kStartRequest + 1;; ++number) {
    if (Wait_For(clock, &history, &header.request_number, number, &header.helper_sleeping,
                 opened.request_event, opened.host, INFINITE) != Wait_Result::kArrived)
      ExitProcess(kExitHostEnded);
    // Said before anything is run, so that the host can tell a helper that
    // ended during a call from one that had ended before it took it.
    Store(&opened.channel->reply.taken, number);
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
