#include "helper_launch.h"

#include "bridge_error.h"

namespace nfcinit_bridge {

// What the file that should be the helper is.  (Types stay out of the
// anonymous namespace: clang names it in the PDB by this file's full path,
// docs/building.md, "A reproducible release".)
enum class Program_Kind { kMissing, kFolder, kNotWindows, kDll, kOtherMachine, kHelperKind };

namespace {

constexpr WCHAR kHelperName[] = L"nfcinit-bridge32.exe";
constexpr unsigned kPathSize = 32768;  // the longest path Windows has

// Only the calling thread touches these: Start_Helper runs while the call
// holds the channel.
WCHAR helper_path[kPathSize];
WCHAR command_line[kPathSize + 64];

unsigned Little_Endian(const unsigned char* bytes, int count) {
  unsigned value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

bool Read_At(HANDLE file, unsigned offset, unsigned char* bytes, DWORD count) {
  DWORD read = 0;
  return SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) !=
             INVALID_SET_FILE_POINTER &&
         ReadFile(file, bytes, count, &read, nullptr) != 0 && read == count;
}

// Reads just enough of the headers to tell a 32-bit x86 program
// (machine 0x014C, without the DLL flag) from everything else.
Program_Kind Examine(const WCHAR* path, unsigned* machine) {
  *machine = 0;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return Program_Kind::kMissing;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Program_Kind::kFolder;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)  // NOLINT(performance-no-int-to-ptr): Windows' own value
    return Program_Kind::kNotWindows;
  unsigned char dos[64];
  unsigned char pe[24];
  Program_Kind kind = Program_Kind::kNotWindows;
  if (Read_At(file, 0, dos, sizeof dos) && dos[0] == 'M' && dos[1] == 'Z' &&
      Read_At(file, Little_Endian(dos + 0x3C, 4), pe, sizeof pe) && pe[0] == 'P' && pe[1] == 'E' &&
      pe[2] == 0 && pe[3] == 0) {
    *machine = Little_Endian(pe + 4, 2);
    if ((Little_Endian(pe + 22, 2) & IMAGE_FILE_DLL) != 0)
      kind = Program_Kind::kDll;
    else
      kind = *machine == 0x014C ? Program_Kind::kHelperKind : Program_Kind::kOtherMachine;
  }
  CloseHandle(file);
  return kind;
}

// helper_path: nfcinit-bridge32.exe in the folder of module.
bool Find_Helper(HMODULE module) {
  const DWORD length = GetModuleFileNameW(module, helper_path, kPathSize);
  unsigned folder_end = 0;
  for (unsigned i = 0; i < length; ++i)
    if (helper_path[i] == L'\\' || helper_path[i] == L'/') folder_end = i + 1;
  const unsigned name_length = sizeof kHelperName / sizeof kHelperName[0];
  if (length == 0 || length >= kPathSize || folder_end + name_length > kPathSize) {
    Begin_Error()
        .Add("nfcinit64.dll cannot tell its own folder (Windows error ")
        .Add_Number(GetLastError())
        .Add("), where nfcinit-bridge32.exe should be");
    return false;
  }
  for (unsigned i = 0; i < name_length; ++i) helper_path[folder_end + i] = kHelperName[i];
  // The helper's nfcinit_loader.h loads nfcinit.dll beside it by a path of
  // fewer characters, and Windows would not start it from a longer one
  // anyway: said before anything is tried, with the path last (the
  // reason may be cut there).
  const unsigned path_length = folder_end + name_length - 1;
  if (path_length >= MAX_PATH) {
    Begin_Error()
        .Add("nfcinit-bridge32.exe cannot start from a path of ")
        .Add_Number(path_length)
        .Add(" characters, past the ")
        .Add_Number(MAX_PATH - 1)
        .Add(
            " Windows allows (MAX_PATH): put nfcinit64.dll and its files in a folder with a "
            "shorter path: ")
        .Add_Wide(helper_path);
    return false;
  }
  return true;
}

bool Check_Helper_File() {
  unsigned machine = 0;
  const Program_Kind kind = Examine(helper_path, &machine);
  if (kind == Program_Kind::kHelperKind) return true;
  Text_Line reason = Begin_Error();
  if (kind == Program_Kind::kMissing) {
    reason.Add("nfcinit-bridge32.exe was not found beside nfcinit64.dll: ").Add_Wide(helper_path);
    return false;
  }
  reason.Add_Wide(helper_path);
  switch (kind) {
    case Program_Kind::kFolder:
      reason.Add(" is a folder");
      break;
    case Program_Kind::kDll:
      reason.Add(" is a DLL");
      break;
    case Program_Kind::kOtherMachine:
      reason.Add(machine == 0x8664   ? " is a 64-bit (x64) program"
                 : machine == 0xAA64 ? " is a 64-bit (ARM64) program"
                                     : " is a program for another machine");
      break;
    default:
      reason.Add(" is not a Windows program at all");
      break;
  }
  reason.Add(", not the 32-bit helper nfcinit64.dll needs");
  return false;
}

void Add_Wide_Text(unsigned* length, const WCHAR* text) {
  while (*text != 0 && *length + 1 < sizeof command_line / sizeof command_line[0])
    command_line[(*length)++] = *text++;
  command_line[*length] = 0;
}

void Add_Wide_Number(unsigned* length, unsigned long long value) {
  WCHAR digits[24];
  int at = 23;
  digits[at] = 0;
  do {
    digits[--at] = static_cast<WCHAR>(L'0' + value % 10);
    value /= 10;
  } while (value != 0 && at > 0);
  Add_Wide_Text(length, digits + at);
}

unsigned long long Handle_Number(HANDLE handle) {
  return static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(handle));
}

// The channel: the section, mapped here, and the events, none of them
// inheritable, ever: the helper takes them from this process itself.
bool Make_Channel(Helper* helper) {
  // Memory of the paging file, not a file on disk.
  helper->section = CreateFileMappingW(
      INVALID_HANDLE_VALUE,  // NOLINT(performance-no-int-to-ptr): Windows' own value
      nullptr, PAGE_READWRITE, 0, kSectionSize, nullptr);
  helper->request_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  helper->reply_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (helper->section != nullptr)
    helper->channel = static_cast<Channel*>(
        MapViewOfFile(helper->section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kSectionSize));
  if (helper->channel == nullptr || helper->request_event == nullptr ||
      helper->reply_event == nullptr) {
    Begin_Error()
        .Add("nfcinit64.dll could not make its channel to nfcinit-bridge32.exe (Windows error ")
        .Add_Number(GetLastError())
        .Add(")");
    return false;
  }
  Header& header = helper->channel->header;
  header.magic = kChannelMagic;
  header.host_version = kThisVersion;
  header.reply_number = 0;
  header.request_number = kStartRequest;
  helper->last_request = kStartRequest;
  return true;
}

// The job that ends the helper when this process ends (its handle, held
// only here, closes then), and ends it at once should it crash rather than
// leave it waiting on an error report.
HANDLE Make_Job() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ==
      0) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

// Starts the helper suspended, inheriting nothing, with this process's id
// and the channel's handle values here on its command line; puts it in the
// job, and lets it run.  It takes the handles from this process itself
// (docs/bridge.md): a handle this process made inheritable, even for a
// moment, would go as well to any process another thread starts then.
bool Launch(Helper* helper) {
  unsigned length = 0;
  Add_Wide_Text(&length, L"\"");
  Add_Wide_Text(&length, helper_path);
  Add_Wide_Text(&length, L"\"");
  const unsigned long long handed[4] = {GetCurrentProcessId(), Handle_Number(helper->section),
                                        Handle_Number(helper->request_event),
                                        Handle_Number(helper->reply_event)};
  for (const unsigned long long value : handed) {
    Add_Wide_Text(&length, L" ");
    Add_Wide_Number(&length, value);
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_FORCEOFFFEEDBACK;
  PROCESS_INFORMATION started = {};
  if (CreateProcessW(helper_path, command_line, nullptr, nullptr, FALSE,
                     CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                     &started) == 0) {
    const DWORD error = GetLastError();
    Text_Line reason = Begin_Error();
    reason.Add("nfcinit64.dll could not start ").Add_Wide(helper_path);
    if (error == ERROR_BAD_EXE_FORMAT)
      reason.Add(": Windows cannot run it (error 193)");
    else
      reason.Add(" (Windows error ").Add_Number(error).Add(")");
    return false;
  }
  helper->process = started.hProcess;
  helper->job = Make_Job();
  // Should the host itself be in a job that takes no other, the helper
  // still ends with it: it waits on the host's handle between calls.
  if (helper->job != nullptr && AssignProcessToJobObject(helper->job, started.hProcess) == 0) {
    CloseHandle(helper->job);
    helper->job = nullptr;
  }
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  return true;
}

void Add_Exit_Code(Text_Line* reason, DWORD code) {
  reason->Add("exit code ").Add_Number(code);
  if (code == kExitBadArguments) reason->Add(": it refused the channel it was handed");
}

// The helper's answer to the start request.
bool Await_Start(Helper* helper, const Clock& clock) {
  Header& header = helper->channel->header;
  const Wait_Result waited =
      Wait_For(clock, &header.reply_number, kStartRequest, &header.host_sleeping,
               helper->reply_event, helper->process, kStartTimeoutMs);
  if (waited == Wait_Result::kPeerEnded) {
    Text_Line reason = Begin_Error();
    reason.Add("nfcinit-bridge32.exe ended before it was ready (");
    Add_Exit_Code(&reason, Helper_Exit_Code(*helper));
    reason.Add(")");
    return false;
  }
  if (waited == Wait_Result::kTimedOut) {
    Begin_Error()
        .Add("nfcinit-bridge32.exe was not ready within ")
        .Add_Number(kStartTimeoutMs / 1000)
        .Add(" s of its start (loading nfcinit.dll and ANTINTERFACE.DLL); it was stopped");
    return false;
  }
  const unsigned version = Load(&header.helper_version);
  const unsigned state = Load(&header.helper_state);
  if (version != kThisVersion || state == kHelperOtherVersion) {
    Begin_Error()
        .Add("nfcinit-bridge32.exe is version ")
        .Add_Version(version)
        .Add(", nfcinit64.dll ")
        .Add_Version(kThisVersion)
        .Add(": put the nfcinit-bridge32.exe and nfcinit.dll of the same release beside it");
    return false;
  }
  if (state == kHelperLoadFailed) {
    header.reason[kReasonSize - 1] = '\0';
    Begin_Error().Add("nfcinit-bridge32.exe could not load nfcinit.dll: ").Add(header.reason);
    return false;
  }
  if (state != kHelperReady) {
    Begin_Error().Add("nfcinit-bridge32.exe gave an answer of no known kind to its start");
    return false;
  }
  return true;
}

void Close(HANDLE handle) {
  if (handle != nullptr) CloseHandle(handle);
}

}  // namespace

DWORD Helper_Exit_Code(const Helper& helper) {
  DWORD code = STILL_ACTIVE;
  if (helper.process == nullptr || GetExitCodeProcess(helper.process, &code) == 0) return 0;
  return code;
}

bool Start_Helper(Helper* helper, HMODULE module, const Clock& clock) {
  if (Find_Helper(module) && Check_Helper_File() && Make_Channel(helper) && Launch(helper) &&
      Await_Start(helper, clock))
    return true;
  Stop_Helper(helper, false);
  return false;
}

bool Start_Helper_At(Helper* helper, const WCHAR* path, const Clock& clock) {
  unsigned length = 0;
  while (path[length] != 0 && length + 1 < kPathSize) {
    helper_path[length] = path[length];
    ++length;
  }
  helper_path[length] = 0;
  if (path[length] != 0) {
    Begin_Error().Add("the path of nfcinit-bridge32.exe is longer than Windows allows");
    return false;
  }
  if (Check_Helper_File() && Make_Channel(helper) && Launch(helper) && Await_Start(helper, clock))
    return true;
  Stop_Helper(helper, false);
  return false;
}

void Stop_Helper(Helper* helper, bool ask) {
  if (helper->process != nullptr && Helper_Exit_Code(*helper) == STILL_ACTIVE) {
    if (ask && helper->channel != nullptr) {
      Header& header = helper->channel->header;
      helper->channel->request.operation = kQuit;
      Publish(&header.request_number, ++helper->last_request, &header.helper_sleeping,
              helper->request_event);
      WaitForSingleObject(helper->process, kQuitTimeoutMs);
    }
    if (Helper_Exit_Code(*helper) == STILL_ACTIVE) {
      TerminateProcess(helper->process, 1);
      WaitForSingleObject(helper->process, kQuitTimeoutMs);
    }
  }
  if (helper->channel != nullptr) UnmapViewOfFile(helper->channel);
  // The job first: closing it ends a helper that is still there.
  Close(helper->job);
  Close(helper->process);
  Close(helper->reply_event);
  Close(helper->request_event);
  Close(helper->section);
  *helper = Helper{};
}

}  // namespace nfcinit_bridge
