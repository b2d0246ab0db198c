// nfcinit.exe --capture into a named pipe made as Wireshark makes it on
// Windows (byte mode, overlapped, one instance), under Wine: the packets that
// come through it are those of nfcinit.exe trace pcapng of the trace, a
// record appended while it runs comes too, and when the pipe's reader goes,
// nfcinit.exe ends by itself with exit 0.
//   nfcinit_extcap_pipe_host NFCINIT_EXE WORK_FOLDER
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int g_failures = 0;

#define ok(condition, ...)                                     \
  do {                                                         \
    if (!(condition)) {                                        \
      std::printf("%s:%d: test failed: ", __FILE__, __LINE__); \
      std::printf(__VA_ARGS__);                                \
      std::printf("\n");                                       \
      ++g_failures;                                            \
    }                                                          \
  } while (0)

const char kTwoRecords[] =
    "nfcinit-trace 1\r\n"
    "header date 2026-12-23T06:11:14Z\r\n"
    "send t=0 thread=36 handle=0 length=3 wait=500 result=3 shown=frame\r\n"
    ">>> 03 21 07\r\n"
    "recv t=41 thread=36 handle=0 maximum=255 wait=500 result=-1 shown=none\r\n";
const char kThirdRecord[] =
    "send t=90 thread=36 handle=0 length=3 wait=500 result=3 shown=frame\r\n"
    ">>> 03 21 09\r\n";

std::uint32_t Little_32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The packet blocks (type 6) of a capture, whole.
std::vector<std::string> Packets(const std::string& capture) {
  std::vector<std::string> packets;
  for (std::size_t at = 0; at + 12 <= capture.size();) {
    const std::uint32_t length = Little_32(capture, at + 4);
    if (length < 12 || at + length > capture.size()) break;
    if (Little_32(capture, at) == 6) packets.push_back(capture.substr(at, length));
    at += length;
  }
  return packets;
}

std::string Read_File(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool Run(const std::string& command, DWORD* exit_code) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string line = command;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  WaitForSingleObject(process.hProcess, 60000);
  GetExitCodeProcess(process.hProcess, exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// What the pipe gave until it holds count packets, or 30 s went by.
void Read_Packets(HANDLE pipe, std::size_t count, std::string* got) {
  const DWORD start = GetTickCount();
  while (Packets(*got).size() < count && GetTickCount() - start < 30000) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) break;
    if (waiting == 0) {
      Sleep(5);
      continue;
    }
    std::vector<char> buffer(waiting);
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD read = 0;
    if (!ReadFile(pipe, buffer.data(), waiting, &read, &overlapped) &&
        GetLastError() == ERROR_IO_PENDING)
      GetOverlappedResult(pipe, &overlapped, &read, TRUE);
    CloseHandle(overlapped.hEvent);
    got->append(buffer.data(), read);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("usage: nfcinit_extcap_pipe_host NFCINIT_EXE WORK_FOLDER\n");
    return 2;
  }
  const std::string nfcinit = argv[1];
  const std::string work = argv[2];
  CreateDirectoryA(work.c_str(), nullptr);
  const std::string trace = work + "\\piped.trace";
  std::ofstream(trace, std::ios::binary) << kTwoRecords;

  const std::string name =
      "\\\\.\\pipe\\wireshark_extcap_nfcinit_" + std::to_string(GetCurrentProcessId());
  HANDLE pipe = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536, 65536,
                                 300, nullptr);
  ok(pipe != INVALID_HANDLE_VALUE, "CreateNamedPipe: error %lu", GetLastError());
  if (pipe == INVALID_HANDLE_VALUE) return 1;

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string command = "\"" + nfcinit + "\" --capture --extcap-interface nfcinit --fifo " + name +
                        " --trace-file \"" + trace + "\"";
  ok(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                    &process),
     "cannot start %s: error %lu", command.c_str(), GetLastError());

  // As Wireshark does: wait for nfcinit.exe to open the pipe.
  OVERLAPPED connected{};
  connected.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!ConnectNamedPipe(pipe, &connected)) {
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING)
      ok(WaitForSingleObject(connected.hEvent, 30000) == WAIT_OBJECT_0,
         "nfcinit.exe did not open the pipe");
    else
      ok(error == ERROR_PIPE_CONNECTED, "ConnectNamedPipe: error %lu", error);
  }
  CloseHandle(connected.hEvent);

  std::string captured;
  Read_Packets(pipe, 2, &captured);
  ok(Packets(captured).size() == 2, "%u packets of the two records",
     static_cast<unsigned>(Packets(captured).size()));
  // Appended while it runs: it comes too.
  std::ofstream(trace, std::ios::binary | std::ios::app) << kThirdRecord;
  Read_Packets(pipe, 3, &captured);

  // Wireshark closes the pipe: nfcinit.exe sees it and ends, exit 0.
  DisconnectNamedPipe(pipe);
  CloseHandle(pipe);
  ok(WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0,
     "nfcinit.exe did not end when its pipe was closed");
  DWORD exit_code = 1;
  GetExitCodeProcess(process.hProcess, &exit_code);
  ok(exit_code == 0, "nfcinit.exe ended with %lu", exit_code);
  if (exit_code == STILL_ACTIVE) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  const std::string converted = work + "\\piped.pcapng";
  DWORD converted_code = 1;
  ok(Run("\"" + nfcinit + "\" trace pcapng \"" + trace + "\" \"" + converted + "\"",
         &converted_code) &&
         converted_code == 0,
     "trace pcapng: exit %lu", converted_code);
  const std::vector<std::string> expected = Packets(Read_File(converted));
  const std::vector<std::string> live = Packets(captured);
  ok(expected.size() == 3, "trace pcapng gave %u packets", static_cast<unsigned>(expected.size()));
  ok(live == expected, "the piped packets (%u) are not those of trace pcapng",
     static_cast<unsigned>(live.size()));
  std::printf("extcap pipe: %d failures\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
