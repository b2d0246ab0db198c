// The tracer's cost, measured side by side in one process under Wine:
// exchanges (Ant_Send, then Ant_Recv) straight to the simulated module
// against the same exchanges through the tracer to a second copy of it.
// Rounds alternate between the two, so that both see the same machine.
// Target: with the module answering after 1 ms (delay=1), as a real one
// takes its time, the tracer adds at most 5%; the line after the table says
// whether it was met.  (Without a delay the figure is the tracer's own time
// per exchange, for the record.)  Run in the folder that holds straight/
// and traced/ for each setting (tests/tracer/CMakeLists.txt, target
// nfcinit_tracer_bench; scripts/bench runs it).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nfcinit_loader.h"

namespace {

typedef int(__stdcall* Ant_Function)(int, unsigned int, unsigned char*, int);

struct Antenna {
  Ant_Function send = nullptr;
  Ant_Function recv = nullptr;
};

// Loads folder\ANTINTERFACE.dll with NFCINIT_SIM set to settings, and makes
// its first transfer, so that it reads them (and the tracer loads its real
// library) before any round is timed.
bool Load(const std::string& folder, const char* settings, Antenna* antenna) {
  // The simulated module reads it through the C runtime, which keeps a
  // copy of the environment of its own.
  SetEnvironmentVariableA("NFCINIT_SIM", settings);
  _putenv((std::string("NFCINIT_SIM=") + settings).c_str());
  SetEnvironmentVariableA("NFCINIT_TRACE_FILE", (folder + "\\bench.trace").c_str());
  DeleteFileA((folder + "\\bench.trace").c_str());
  HMODULE module = LoadLibraryA((folder + "\\ANTINTERFACE.dll").c_str());
  if (module == nullptr) {
    std::printf("cannot load %s\\ANTINTERFACE.dll\n", folder.c_str());
    return false;
  }
  antenna->send = reinterpret_cast<Ant_Function>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, NFCINIT_ANT_SEND_IMPORT)));
  antenna->recv = reinterpret_cast<Ant_Function>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, NFCINIT_ANT_RECV_IMPORT)));
  unsigned char frame[] = {0x03, 0x21, 0x07};
  unsigned char reply[255];
  return antenna->send != nullptr && antenna->recv != nullptr &&
         antenna->send(0, 3, frame, 500) == 3 && antenna->recv(0, 255, reply, 500) == 3;
}

double Now_Microseconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

// Microseconds per exchange over count exchanges.
double Round(const Antenna& antenna, int count) {
  unsigned char frame[] = {0x0a, 0x21, 0x03, 0x00, 0x00, 0x68, 0x65, 0x6c, 0x6c, 0x6f};
  unsigned char reply[255];
  const double start = Now_Microseconds();
  for (int i = 0; i < count; ++i) {
    antenna.send(0, sizeof frame, frame, 500);
    antenna.recv(0, 255, reply, 500);
  }
  return (Now_Microseconds() - start) / count;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Setting {
  const char* name;      // folder prefix
  const char* settings;  // NFCINIT_SIM
  int rounds;
  int per_round;
  double target_percent;  // 0: none
};

}  // namespace

int main() {
  const Setting settings[] = {
      {"delay1", "delay=1", 21, 50, 5.0},
      {"nodelay", "", 21, 2000, 0.0},
  };
  std::string verdict;
  std::printf("| simulated module | exchanges | straight us | traced us | added us | added |\n");
  std::printf("|---|---:|---:|---:|---:|---:|\n");
  for (const Setting& setting : settings) {
    Antenna straight;
    Antenna traced;
    if (!Load(std::string(setting.name) + "-straight", setting.settings, &straight) ||
        !Load(std::string(setting.name) + "-traced", setting.settings, &traced))
      return 1;
    std::vector<double> straight_times;
    std::vector<double> traced_times;
    for (int round = 0; round < setting.rounds; ++round) {
      // Alternate which goes first, so neither always follows the other.
      if (round % 2 == 0) {
        straight_times.push_back(Round(straight, setting.per_round));
        traced_times.push_back(Round(traced, setting.per_round));
      } else {
        traced_times.push_back(Round(traced, setting.per_round));
        straight_times.push_back(Round(straight, setting.per_round));
      }
    }
    const double plain = Median(straight_times);
    const double through = Median(traced_times);
    const double added = 100.0 * (through - plain) / plain;
    std::printf("| %s | %d x %d | %.1f | %.1f | %.1f | %.1f%% |\n",
                setting.settings[0] != '\0' ? setting.settings : "no delay", setting.rounds,
                setting.per_round, plain, through, through - plain, added);
    if (setting.target_percent > 0) {
      char line[120];
      std::snprintf(line, sizeof line, "tracer at %s: %.1f%% added, target <= %.0f%% %s",
                    setting.settings, added, setting.target_percent,
                    added <= setting.target_percent ? "met" : "MISSED");
      verdict += std::string(verdict.empty() ? "" : "\n") + line;
    }
  }
  std::printf("\n%s\n", verdict.c_str());
  return 0;
}
