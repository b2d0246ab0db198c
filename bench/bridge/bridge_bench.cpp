// The bridge's cost under 64-bit Wine (scripts/bench, part 4): per
// operation, the p50 and p99 of one call made back to back, in a 32-bit
// process through nfcinit.dll against a 64-bit one through nfcinit64.dll
// and its helper, with the no-op antenna and with the simulated module
// answering after 1 ms (NFCINIT_SIM=delay=1); and in the same run the bare
// hand-off between a 64-bit and a 32-bit process, as the limit: a pair of
// auto-reset events, and two words of shared memory watched by spinning;
// and the events once more with the other side answering after Sleep(1),
// beside Sleep(1) alone, which is what delay=1 costs the hand-off.
// Prints Markdown tables with the targets and a line that says whether
// every target was met or which were missed:
//   through the bridge, with the no-op antenna: p50 at most 2 times the
//   bare event ping-pong's; at delay=1: at most 10% added at p50.
// Runs in the folder CMake made (bench/bridge/CMakeLists.txt): noop32/,
// sim32/, noop64/ and sim64/ each with call_latency*.exe and what it loads,
// and handoff_partner.exe.  Exits 1 if a measurement could not be made.
//   bridge_bench [--calls N] [--delay-calls N] [--rounds N]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "handoff_rounds.h"
#include "latency.h"

namespace {

constexpr double kBackToBackTarget = 2.0;  // times the event ping-pong's p50
constexpr double kDelayTarget = 10.0;      // percent added at p50

const char* const kOperations[] = {"Find_Target", "Target",  "DEP_REQ",
                                   "DSL_REQ",     "WUP_REQ", "RLS_REQ"};

using Figures = std::map<std::string, Percentiles>;

int Argument(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::max(1, std::atoi(argv[i + 1]));
  return fallback;
}

// Runs command in folder with NFCINIT_SIM=settings; its standard output, or
// "" when it could not run or failed.
std::string Run(const std::string& folder, const std::string& command, const char* settings) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return "";
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  SetEnvironmentVariableA("NFCINIT_SIM", settings);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started = {};
  std::string line = folder + "\\" + command;
  const BOOL made = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   folder.c_str(), &startup, &started);
  CloseHandle(write_end);
  std::string output;
  if (made) {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &read, nullptr) && read > 0)
      output.append(buffer, read);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(started.hProcess, &code);
    if (code != 0) output.clear();
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
  }
  CloseHandle(read_end);
  SetEnvironmentVariableA("NFCINIT_SIM", nullptr);
  if (output.empty()) std::fprintf(stderr, "bridge_bench: %s failed\n", line.c_str());
  return output;
}

// call_latency's lines, by operation.
Figures Latencies(const std::string& folder, const std::string& command, const char* settings) {
  std::istringstream lines(Run(folder, command, settings));
  Figures figures;
  std::string operation;
  Percentiles times{};
  while (lines >> operation >> times.p50 >> times.p99) figures[operation] = times;
  return figures;
}

enum class Hand_Off { kEvent, kSlowEvent, kSpin };

// rounds round trips between this process and handoff_partner.exe, each
// timed alone: events (auto-reset, one each way; slow: answered after
// Sleep(1)) or spin (shared memory).
bool Ping_Pong(Hand_Off kind, int rounds, Percentiles* figures) {
  const bool spin = kind == Hand_Off::kSpin;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0,
                                      sizeof(Handoff_Rounds), nullptr);
  HANDLE to_partner = CreateEventA(&inherit, FALSE, FALSE, nullptr);
  HANDLE to_host = CreateEventA(&inherit, FALSE, FALSE, nullptr);
  auto* shared = section != nullptr
                     ? static_cast<Handoff_Rounds*>(MapViewOfFile(
                           section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(Handoff_Rounds)))
                     : nullptr;
  if (shared == nullptr || to_partner == nullptr || to_host == nullptr) return false;
  std::string line =
      std::string("handoff_partner.exe ") + (spin                           ? "spin"
                                             : kind == Hand_Off::kSlowEvent ? "slow"
                                                                            : "event");
  for (HANDLE handle : {section, to_partner, to_host})
    line += " " + std::to_string(reinterpret_cast<ULONG_PTR>(handle));
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &started))
    return false;
  const int warm_up = rounds / 10;
  std::vector<double> times;
  for (int round = 1; round <= warm_up + rounds; ++round) {
    const double start = Now_Microseconds();
    __atomic_store_n(&shared->asked, static_cast<unsigned>(round), __ATOMIC_RELEASE);
    if (spin) {
      while (__atomic_load_n(&shared->answered, __ATOMIC_ACQUIRE) != static_cast<unsigned>(round))
        __builtin_ia32_pause();
    } else {
      SetEvent(to_partner);
      WaitForSingleObject(to_host, INFINITE);
    }
    if (round > warm_up) times.push_back(Now_Microseconds() - start);
  }
  __atomic_store_n(&shared->asked, 0U, __ATOMIC_RELEASE);
  SetEvent(to_partner);
  WaitForSingleObject(started.hProcess, 5000);
  for (HANDLE handle : {started.hProcess, started.hThread, section, to_partner, to_host})
    CloseHandle(handle);
  *figures = Of(times);
  return true;
}

Percentiles Sleep_One_Millisecond(int rounds) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const double start = Now_Microseconds();
    Sleep(1);
    times.push_back(Now_Microseconds() - start);
  }
  return Of(times);
}

void Add_Missed(std::string* missed, const std::string& what) {
  *missed += (missed->empty() ? "" : ", ") + what;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = Argument(argc, argv, "--calls", 20000);
  const int delay_calls = Argument(argc, argv, "--delay-calls", 300);
  const int rounds = Argument(argc, argv, "--rounds", 20000);

  Percentiles event{};
  Percentiles spin{};
  Percentiles slow{};
  if (!Ping_Pong(Hand_Off::kEvent, rounds, &event) || !Ping_Pong(Hand_Off::kSpin, rounds, &spin) ||
      !Ping_Pong(Hand_Off::kSlowEvent, delay_calls, &slow)) {
    std::fprintf(stderr, "bridge_bench: the bare hand-off could not be measured\n");
    return 1;
  }
  const std::string counts = std::to_string(calls);
  const std::string delay_counts = std::to_string(delay_calls);
  const Figures noop32 = Latencies("noop32", "call_latency32.exe " + counts, "");
  const Figures noop64 = Latencies("noop64", "call_latency64.exe " + counts, "");
  const Figures sim32 = Latencies("sim32", "call_latency32.exe " + delay_counts + " 10", "delay=1");
  const Figures sim64 = Latencies("sim64", "call_latency64.exe " + delay_counts + " 10", "delay=1");
  if (noop32.size() != 6 || noop64.size() != 6 || sim32.size() != 6 || sim64.size() != 6) return 1;

  std::printf("| bare hand-off, 64-bit and 32-bit process | round trips | p50 us | p99 us |\n");
  std::printf("|---|---:|---:|---:|\n");
  std::printf("| event ping-pong (two auto-reset events) | %d | %.1f | %.1f |\n", rounds, event.p50,
              event.p99);
  std::printf("| spin ping-pong (shared memory) | %d | %.2f | %.2f |\n", rounds, spin.p50,
              spin.p99);
  const Percentiles sleep = Sleep_One_Millisecond(delay_calls);
  std::printf("| event ping-pong, answered after Sleep(1) | %d | %.0f | %.0f |\n", delay_calls,
              slow.p50, slow.p99);
  std::printf("| Sleep(1) alone | %d | %.0f | %.0f |\n\n", delay_calls, sleep.p50, sleep.p99);

  std::string missed;
  std::printf(
      "| no-op antenna | nfcinit.dll p50 us | p99 us | nfcinit64.dll p50 us | p99 us "
      "| bridge p50 / event p50 | target |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---|\n");
  for (const char* operation : kOperations) {
    const Percentiles& in = noop32.at(operation);
    const Percentiles& through = noop64.at(operation);
    const double ratio = through.p50 / event.p50;
    const bool met = ratio <= kBackToBackTarget;
    std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | <= %.1f %s |\n", operation, in.p50,
                in.p99, through.p50, through.p99, ratio, kBackToBackTarget, met ? "met" : "MISSED");
    if (!met) Add_Missed(&missed, std::string(operation) + " back to back");
  }
  std::printf(
      "\n| delay=1 | nfcinit.dll p50 us | p99 us | nfcinit64.dll p50 us | p99 us "
      "| added at p50 | target |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---|\n");
  for (const char* operation : kOperations) {
    const Percentiles& in = sim32.at(operation);
    const Percentiles& through = sim64.at(operation);
    const double added = 100.0 * (through.p50 - in.p50) / in.p50;
    const bool met = added <= kDelayTarget;
    std::printf("| %s | %.0f | %.0f | %.0f | %.0f | %.1f%% | <= %.0f%% %s |\n", operation, in.p50,
                in.p99, through.p50, through.p99, added, kDelayTarget, met ? "met" : "MISSED");
    if (!met) Add_Missed(&missed, std::string(operation) + " at delay=1");
  }
  std::printf("\n%s\n", missed.empty()
                            ? "bridge under 64-bit Wine: every target met"
                            : ("bridge under 64-bit Wine: targets MISSED: " + missed).c_str());
  std::printf(
      "(%d back-to-back calls of each operation, %d at delay=1, %d round trips of each "
      "hand-off; each call timed alone)\n",
      calls, delay_calls, rounds);
  return 0;
}
