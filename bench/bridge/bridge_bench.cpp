// The bridge's cost under 64-bit Wine (scripts/bench's section "the bridge
// for 64-bit hosts"), in rounds: each round measures everything below once,
// in an order that moves on by one each round, every ratio is taken within
// a round against that round's baselines, and the tables give the median
// of the rounds and their range.  "Before" is the bridge as it was before
// its spin adapted: nfcinit64.dll and its helper built to spin the whole
// length before every block (bridge/CMakeLists.txt), in the *-always/
// folders.
//
//   - Back to back with the no-op antenna, from this process: batches of
//     calls through nfcinit64.dll in turn with batches of round trips of
//     the bare hand-off that spins first, always (the bridge's own
//     hand-off code, with handoff_partner.exe), this process on one
//     processor and the helper and the partner on another; beside it a
//     32-bit host's calls of nfcinit.dll (call_bench.exe).
//   - The bare hand-off between a 64-bit and a 32-bit process: adaptive,
//     the shared words watched for ever, a pair of events; back to back,
//     and answered after Sleep(1) and Sleep(10), beside Sleep alone.
//   - Processor time a call, the host's and the helper's, and the
//     wineserver's apart (processor_time.h), of nfcinit.dll in a 32-bit
//     host, of nfcinit64.dll, and before: back to back with the no-op
//     antenna, with the simulated module's delay=1 and delay=10, one call
//     every 50 ms; and a second of no calls at all.
//   - At delay=1, each operation in a 32-bit host and through the bridge;
//     and the bridge and before, both loaded in this process, in turns.
//
// Targets:
//   - back to back, each operation's p50 through the bridge at most 2
//     times the bare hand-off's that spins first, always;
//   - at delay=1 and delay=10, the processor time the bridge adds to a
//     call, host and helper, at most 1.5 times what one bare round trip
//     through a pair of events costs the two processes back to back;
//   - idle, no processor time at all in the helper;
//   - at delay=1, a call no slower at p50 than before: the difference of
//     neighbouring turns' medians at most 0 in one round at least (on a
//     quiet machine the two are alike, and a median of the differences
//     falls either side of 0), and at most 10% added to a 32-bit host's.
// Prints Markdown tables and a line that says whether every target was met
// or which were missed.  Runs in the folder CMake made
// (bench/bridge/CMakeLists.txt).  Exits 1 if a measurement could not be
// made.
//   bridge_bench [--rounds N] [--calls N] [--delay-calls N] [--paced-calls N]
//                [--warm-calls N] [--idle-ms N] [--processors A,B|all]
// (--processors: this process's and its peers' processors back to back; by
// default the last two this process may use.)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "handoff.h"
#include "handoff_rounds.h"
#include "latency.h"
#include "nfcinit.h"
#include "nfcinit_loader.h"
#include "processor_time.h"

namespace {

constexpr double kBackToBackTarget = 2.0;  // times the bare hand-off that spins first
constexpr double kProcessorTarget = 1.5;   // times a bare event round trip's processor time
constexpr double kDelayPercentTarget = 10.0;

const char* const kOperations[] = {"Find_Target", "Target",  "DEP_REQ",
                                   "DSL_REQ",     "WUP_REQ", "RLS_REQ"};

struct Options {
  int rounds = 5;
  int calls = 20000;      // back to back, per operation and per bare hand-off
  int batch = 100;        // calls a batch, for the p50 of calls back to back
  int delay_calls = 300;  // per operation at delay=1, and round trips after Sleep(1)
  // Processor time is what a few wake-ups cost, each of which moves with
  // what else ran meanwhile: three times as many calls at delay=1, and a
  // third as many at delay=10 (and round trips after Sleep(10)).
  int delay_processor_calls = 900;
  int delay10_calls = 100;
  int paced_calls = 20;  // one every 50 ms
  int warm_calls = 130;  // before a processor time is taken: the histories settle
  int idle_ms = 1000;
};

int Argument(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::max(1, std::atoi(argv[i + 1]));
  return fallback;
}

// Every figure of every round, by name; each round adds one to each name.
using Samples = std::map<std::string, std::vector<double>>;

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string Format(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// "median (lowest-highest)", or the median alone of a single round.
std::string Spread(const std::vector<double>& values, int decimals) {
  if (values.empty()) return "-";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  std::string text = Format(Median(values), decimals);
  if (values.size() > 1 && *low != *high)
    text += " (" + Format(*low, decimals) + "-" + Format(*high, decimals) + ")";
  return text;
}

std::string This_Folder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string text(path, length);
  return text.substr(0, text.find_last_of("\\/") + 1);
}

// The two processors of the measurements back to back: this process on
// the first, its peers (the bridge's helper, the bare partner) on the
// second, so that both round trips cross between the same two.  (A round
// trip through shared memory costs a few times more between some
// processors of a virtual machine than between others, and the pairs move
// as the machine's host schedules them.)  Peers take this process's mask
// when they start.
struct Processors {
  DWORD_PTR all = 0;
  int host = -1;
  int peer = -1;
  bool pinned() const { return host >= 0; }
} processors;

void Run_On(int processor) {
  SetProcessAffinityMask(GetCurrentProcess(),
                         processor < 0 ? processors.all : DWORD_PTR{1} << processor);
}

std::string Next_Run_Word() {
  static int runs = 0;
  return "run-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs);
}

// Runs the program (a path below this folder) with NFCINIT_SIM=settings,
// in the program's folder; its standard output, or "" when it could not
// run or failed.
std::string Run(const std::string& program, const std::string& arguments, const char* settings) {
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
  const std::string path = This_Folder() + program;
  const std::string folder = path.substr(0, path.find_last_of('\\'));
  std::string line = path + " " + arguments;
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

double Microseconds(long long nanoseconds, int calls) {
  return nanoseconds < 0 ? -1 : static_cast<double>(nanoseconds) / 1000.0 / calls;
}

// One call_bench.exe: its phases' lines as figures named label + ...:
//   "<label> <operation> p50" and "p99"       (latency)
//   "<label> <name> wall|host|helper|server"  (processor and idle; us a
//                                              call, or a second idle)
bool Calls(Samples* samples, const std::string& label, const std::string& program,
           const char* settings, const std::string& phases, const std::vector<std::string>& names) {
  std::istringstream lines(Run(program, Next_Run_Word() + " " + phases, settings));
  std::string word;
  size_t named = 0;
  int latencies = 0;
  while (lines >> word) {
    if (word == "latency") {
      std::string operation;
      double p50 = 0;
      double p99 = 0;
      lines >> operation >> p50 >> p99;
      (*samples)[label + " " + operation + " p50"].push_back(p50);
      (*samples)[label + " " + operation + " p99"].push_back(p99);
      ++latencies;
    } else if ((word == "processor" || word == "idle") && named < names.size()) {
      int count = 0;
      double wall = 0;
      long long host = 0;
      long long helper = 0;
      long long server = 0;
      lines >> count;
      if (word == "processor") lines >> wall;
      lines >> host >> helper >> server;
      // Idle: per second.
      const int per = word == "idle" ? std::max(1, count / 1000) : count;
      const std::string name = label + " " + names[named++];
      (*samples)[name + " wall"].push_back(wall / per);
      (*samples)[name + " host"].push_back(Microseconds(host, per));
      (*samples)[name + " helper"].push_back(Microseconds(helper, per));
      (*samples)[name + " server"].push_back(Microseconds(server, per));
    } else {
      return false;
    }
  }
  return named == names.size() && (latencies == 0 || latencies == 6);
}

// A running handoff_partner.exe and the words both sides share.
class Partner {
 public:
  Partner(Hand_Off_Kind kind, int pace) : kind_(kind) {
    nfcinit_bridge::Set_Up_Clock(&clock_);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    section_ = CreateFileMappingA(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0,
                                  sizeof(Handoff_Rounds), nullptr);
    to_partner_ = CreateEventA(&inherit, FALSE, FALSE, nullptr);
    to_asker_ = CreateEventA(&inherit, FALSE, FALSE, nullptr);
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self_, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
    if (section_ == nullptr || to_partner_ == nullptr || to_asker_ == nullptr) return;
    shared_ = static_cast<Handoff_Rounds*>(
        MapViewOfFile(section_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(Handoff_Rounds)));
    if (shared_ == nullptr) return;
    const std::string run = Next_Run_Word();
    std::string line = This_Folder() + "handoff_partner.exe " + run + " " + Kind_Word(kind) + " " +
                       std::to_string(pace);
    for (HANDLE handle : {section_, to_partner_, to_asker_, self_})
      line += " " + std::to_string(reinterpret_cast<ULONG_PTR>(handle));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started_))
      return;
    running_ = true;
    // Enough round trips that the histories settle (a few at 10 ms).
    for (int i = 0; i < (pace >= 10 ? 5 : 130); ++i) Round();
    pid_ = processor_time::Find({run}, 1);
  }
  ~Partner() {
    if (running_) {
      __atomic_store_n(&shared_->end, 1U, __ATOMIC_SEQ_CST);
      Ask(++round_);
      WaitForSingleObject(started_.hProcess, 5000);
      CloseHandle(started_.hProcess);
      CloseHandle(started_.hThread);
    }
    if (shared_ != nullptr) UnmapViewOfFile(shared_);
    for (HANDLE handle : {section_, to_partner_, to_asker_, self_})
      if (handle != nullptr) CloseHandle(handle);
  }
  Partner(const Partner&) = delete;
  Partner& operator=(const Partner&) = delete;

  bool running() const { return running_; }
  unsigned pid() const { return pid_; }

  // One round trip; false when the partner did not answer.
  bool Round() {
    const unsigned round = ++round_;
    Ask(round);
    switch (kind_) {
      case Hand_Off_Kind::kSpin:
        while (__atomic_load_n(&shared_->answered, __ATOMIC_ACQUIRE) != round)
          __builtin_ia32_pause();
        return true;
      case Hand_Off_Kind::kEvent:
        return WaitForSingleObject(to_asker_, 10000) == WAIT_OBJECT_0;
      default: {
        nfcinit_bridge::Spin_History fresh;
        return nfcinit_bridge::Wait_For(clock_, kind_ == Hand_Off_Kind::kFixed ? &fresh : &history_,
                                        &shared_->answered, round, &shared_->asker_sleeping,
                                        to_asker_, started_.hProcess,
                                        10000) == nfcinit_bridge::Wait_Result::kArrived;
      }
    }
  }

 private:
  void Ask(unsigned round) {
    switch (kind_) {
      case Hand_Off_Kind::kSpin:
        __atomic_store_n(&shared_->asked, round, __ATOMIC_RELEASE);
        break;
      case Hand_Off_Kind::kEvent:
        __atomic_store_n(&shared_->asked, round, __ATOMIC_RELEASE);
        SetEvent(to_partner_);
        break;
      default:
        nfcinit_bridge::Publish(&shared_->asked, round, &shared_->partner_sleeping, to_partner_);
        break;
    }
  }

  const Hand_Off_Kind kind_;
  nfcinit_bridge::Clock clock_;
  nfcinit_bridge::Spin_History history_;
  HANDLE section_ = nullptr;
  HANDLE to_partner_ = nullptr;
  HANDLE to_asker_ = nullptr;
  HANDLE self_ = nullptr;
  Handoff_Rounds* shared_ = nullptr;
  PROCESS_INFORMATION started_ = {};
  bool running_ = false;
  unsigned round_ = 0;
  unsigned pid_ = 0;
};

// This process, the bare hand-off's asking side.
unsigned This_Process() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return processor_time::Find({std::string(path, length)});
}

std::string Pace_Word(int pace) { return pace == 0 ? "" : " after " + std::to_string(pace); }

// The bare hand-off of kind, back to back (pace 0) or answered after
// Sleep(pace): its p50 and p99 ("bare <kind>[ after <pace>] p50"...), and
// for all but the spin for ever its processor time a round trip, both
// processes ("... processor") and the wineserver's ("... server").
bool Bare(Samples* samples, Hand_Off_Kind kind, int pace, const Options& options, unsigned server) {
  // Spinning back to back: on the processors the bridge is measured on.
  const bool pin = processors.pinned() && pace == 0 && kind != Hand_Off_Kind::kEvent;
  if (pin) Run_On(processors.peer);
  Partner partner(kind, pace);
  if (pin) Run_On(processors.host);
  struct Unpin {
    ~Unpin() { Run_On(-1); }
  } unpin;
  if (!partner.running()) return false;
  const std::string name = std::string("bare ") + Kind_Word(kind) + Pace_Word(pace);
  const int calls = pace == 0   ? options.calls
                    : pace == 1 ? options.delay_calls
                                : options.delay10_calls;
  bool answered = true;
  const Latency latency =
      Measure([&] { answered &= partner.Round(); }, calls, pace > 0 ? 1 : options.batch);
  (*samples)[name + " p50"].push_back(latency.p50);
  (*samples)[name + " p99"].push_back(latency.p99);
  if (kind != Hand_Off_Kind::kSpin) {
    const processor_time::Meter meter({This_Process(), partner.pid(), server});
    const std::vector<long long> before = meter.Read();
    for (int i = 0; i < calls; ++i) answered &= partner.Round();
    const std::vector<long long> spent = meter.Spent(before, meter.Read());
    (*samples)[name + " processor"].push_back(
        spent[0] < 0 || spent[1] < 0 ? -1 : Microseconds(spent[0] + spent[1], calls));
    (*samples)[name + " server"].push_back(Microseconds(spent[2], calls));
  }
  return answered;
}

// One call of the session's operation (cli/session.cpp) through dll; its
// result.
int Session_Call(const Nfcinit_Dll& dll, int operation) {
  static unsigned char data[] = {0x68, 0x65, 0x6c, 0x6c, 0x6f};  // "hello", as the session sends
  static unsigned char out[255];
  switch (operation) {
    case 0:
      return dll.Find_Target(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    case 1:
      return dll.Target(0, out);
    case 2:
      return dll.DEP_REQ(0, 0, 0, 0, sizeof data, data);
    case 3:
      return dll.DSL_REQ(0);
    case 4:
      return dll.WUP_REQ(0);
    default:
      return dll.RLS_REQ(0, 0, 0);
  }
}

// At delay=1, the bridge as it is and as it was before its spin adapted,
// both loaded here (sim64/ and sim64-always/, each with its helper), in
// turns of 20 calls of the session's operations, the first 4 of a turn
// not timed (the other bridge's helper has been idle meanwhile): the p50
// of each one's calls ("side now", "side before"), and the p50 of the
// differences between the medians of neighbouring turns ("side
// difference").
bool Side_By_Side(Samples* samples, const Options& options, unsigned) {
  constexpr int kTurn = 20;
  constexpr int kUntimed = 4;
  SetEnvironmentVariableA("NFCINIT_SIM", "delay=1");
  Nfcinit_Dll now;
  Nfcinit_Dll before;
  const std::string folder = This_Folder();
  bool made =
      Nfcinit_Load(&now, (folder + "sim64\\nfcinit64.dll").c_str()) == NFCINIT_LOAD_OK &&
      Nfcinit_Load(&before, (folder + "sim64-always\\nfcinit64.dll").c_str()) == NFCINIT_LOAD_OK;
  std::vector<double> times[2];
  std::vector<double> differences;
  int operation = 0;
  for (int turns = 0; made && turns < 3 * options.delay_calls / (kTurn - kUntimed); ++turns) {
    double medians[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
      const Nfcinit_Dll& dll = side == 0 ? now : before;
      std::vector<double> turn;
      for (int i = 0; i < kTurn; ++i) {
        const double start = Now_Microseconds();
        made &= Session_Call(dll, operation++ % 6) != NFCINIT_FAILED;
        if (i >= kUntimed) turn.push_back(Now_Microseconds() - start);
      }
      medians[side] = Percentile(turn, 50);
      times[side].insert(times[side].end(), turn.begin(), turn.end());
    }
    differences.push_back(medians[0] - medians[1]);
  }
  Nfcinit_Unload(&before);
  Nfcinit_Unload(&now);
  SetEnvironmentVariableA("NFCINIT_SIM", nullptr);
  if (!made) return false;
  (*samples)["side now"].push_back(Percentile(times[0], 50));
  (*samples)["side before"].push_back(Percentile(times[1], 50));
  (*samples)["side difference"].push_back(Percentile(differences, 50));
  return true;
}

// Back to back with the no-op antenna, batch by batch: batch calls of an
// operation through nfcinit64.dll (noop64/, loaded here), then batch round
// trips of the bare hand-off that spins first, always, each after a few
// that are not timed; per operation the p50 of each kind's batches and of
// the ratios of neighbouring batches ("b2b <operation> bridge|bare|ratio"),
// and the p99 of calls timed alone ("b2b <operation> p99").
bool Back_To_Back(Samples* samples, const Options& options, unsigned) {
  if (processors.pinned()) Run_On(processors.peer);
  Nfcinit_Dll dll;
  const std::string path = This_Folder() + "noop64\\nfcinit64.dll";
  bool made = Nfcinit_Load(&dll, path.c_str()) == NFCINIT_LOAD_OK;
  {
    Partner partner(Hand_Off_Kind::kFixed, 0);
    made = made && partner.running() && dll.DSL_REQ(0) == 0;
    if (processors.pinned()) Run_On(processors.host);
    int failures = 0;
    auto call = [&](int operation) { failures += Session_Call(dll, operation) == NFCINIT_FAILED; };
    // A tenth of a second of calls first, so that the first operation
    // does not pay for the processors' climb to full speed.
    for (const double end = Now_Microseconds() + 1e5; Now_Microseconds() < end;) {
      call(0);
      made &= partner.Round();
    }
    constexpr int kUntimed = 10;
    for (int operation = 0; made && operation < 6; ++operation) {
      const std::string name = std::string("b2b ") + kOperations[operation];
      std::vector<double> bridge;
      std::vector<double> bare;
      std::vector<double> ratios;
      for (int done = 0; done < options.calls; done += options.batch) {
        for (int i = 0; i < kUntimed; ++i) call(operation);
        double start = Now_Microseconds();
        for (int i = 0; i < options.batch; ++i) call(operation);
        bridge.push_back((Now_Microseconds() - start) / options.batch);
        for (int i = 0; i < kUntimed; ++i) made &= partner.Round();
        start = Now_Microseconds();
        for (int i = 0; i < options.batch; ++i) made &= partner.Round();
        bare.push_back((Now_Microseconds() - start) / options.batch);
        ratios.push_back(bridge.back() / bare.back());
      }
      const Latency single = Measure([&] { call(operation); }, options.calls, 1);
      (*samples)[name + " bridge"].push_back(Percentile(bridge, 50));
      (*samples)[name + " bare"].push_back(Percentile(bare, 50));
      (*samples)[name + " ratio"].push_back(Percentile(ratios, 50));
      (*samples)[name + " p99"].push_back(single.p99);
    }
    made &= failures == 0;
  }
  Nfcinit_Unload(&dll);
  Run_On(-1);
  return made;
}

// Sleep(pace) alone, in this process: its p50 and p99 ("sleep <pace>
// p50"...) and its processor time ("sleep <pace> processor").
void Sleep_Alone(Samples* samples, int pace, int calls, unsigned server) {
  const std::string name = "sleep " + std::to_string(pace);
  const processor_time::Meter meter({This_Process(), 0, server});
  const std::vector<long long> before = meter.Read();
  const Latency latency = Measure([pace] { Sleep(static_cast<DWORD>(pace)); }, calls, 1);
  const std::vector<long long> spent = meter.Spent(before, meter.Read());
  (*samples)[name + " p50"].push_back(latency.p50);
  (*samples)[name + " p99"].push_back(latency.p99);
  (*samples)[name + " processor"].push_back(Microseconds(spent[0], calls));
}

// The measurements of one round, each a step that may fail.
using Step = bool (*)(Samples*, const Options&, unsigned server);

std::string Processor_Phases(const Options& options, int calls, int gap) {
  return "processor " + std::to_string(calls) + " " + std::to_string(gap) + " " +
         std::to_string(options.warm_calls) + " ";
}

std::string Latency_Phase(int calls, int batch) {
  return "latency " + std::to_string(calls) + " " + std::to_string(batch) + " ";
}

const Step kSteps[] = {
    Back_To_Back,
    Side_By_Side,
    [](Samples* s, const Options& o, unsigned server) {
      return Bare(s, Hand_Off_Kind::kEvent, 0, o, server);
    },
    [](Samples* s, const Options& o, unsigned server) {
      return Bare(s, Hand_Off_Kind::kSpin, 0, o, server);
    },
    [](Samples* s, const Options& o, unsigned server) {
      return Bare(s, Hand_Off_Kind::kAdaptive, 0, o, server);
    },
    [](Samples* s, const Options& o, unsigned server) {
      return Bare(s, Hand_Off_Kind::kEvent, 1, o, server);
    },
    [](Samples* s, const Options& o, unsigned server) {
      return Bare(s, Hand_Off_Kind::kFixed, 1, o, server);
    },
    [](Samples* s, const Options& o, unsigned server) {
      return Bare(s, Hand_Off_Kind::kAdaptive, 1, o, server);
    },
    [](Samples* s, const Options& o, unsigned server) {
      return Bare(s, Hand_Off_Kind::kEvent, 10, o, server);
    },
    [](Samples* s, const Options& o, unsigned server) {
      Sleep_Alone(s, 1, o.delay_calls, server);
      Sleep_Alone(s, 10, o.delay10_calls, server);
      return true;
    },
    [](Samples* s, const Options& o, unsigned) {
      return Calls(s, "noop32", "noop32\\call_bench32.exe", "",
                   Latency_Phase(o.calls, o.batch) + Processor_Phases(o, o.calls, 0) +
                       Processor_Phases(o, o.paced_calls, 50) + "idle " + std::to_string(o.idle_ms),
                   {"back", "paced", "idle"});
    },
    [](Samples* s, const Options& o, unsigned) {
      return Calls(s, "noop64", "noop64\\call_bench64.exe", "",
                   Processor_Phases(o, o.calls, 0) + Processor_Phases(o, o.paced_calls, 50) +
                       "idle " + std::to_string(o.idle_ms),
                   {"back", "paced", "idle"});
    },
    [](Samples* s, const Options& o, unsigned) {
      return Calls(s, "always64", "noop64-always\\call_bench64.exe", "",
                   Processor_Phases(o, o.calls, 0) + Processor_Phases(o, o.paced_calls, 50),
                   {"back", "paced"});
    },
    [](Samples* s, const Options& o, unsigned) {
      return Calls(
          s, "sim32", "sim32\\call_bench32.exe", "delay=1",
          Latency_Phase(o.delay_calls, 1) + Processor_Phases(o, o.delay_processor_calls, 0),
          {"back"});
    },
    [](Samples* s, const Options& o, unsigned) {
      return Calls(
          s, "sim64", "sim64\\call_bench64.exe", "delay=1",
          Latency_Phase(o.delay_calls, 1) + Processor_Phases(o, o.delay_processor_calls, 0),
          {"back"});
    },
    [](Samples* s, const Options& o, unsigned) {
      return Calls(s, "simalways64", "sim64-always\\call_bench64.exe", "delay=1",
                   Processor_Phases(o, o.delay_processor_calls, 0), {"back"});
    },
    [](Samples* s, const Options& o, unsigned) {
      return Calls(s, "slow32", "sim32\\call_bench32.exe", "delay=10",
                   Processor_Phases(o, o.delay10_calls, 0), {"back"});
    },
    [](Samples* s, const Options& o, unsigned) {
      return Calls(s, "slow64", "sim64\\call_bench64.exe", "delay=10",
                   Processor_Phases(o, o.delay10_calls, 0), {"back"});
    },
    [](Samples* s, const Options& o, unsigned) {
      return Calls(s, "slowalways64", "sim64-always\\call_bench64.exe", "delay=10",
                   Processor_Phases(o, o.delay10_calls, 0), {"back"});
    },
};

const std::vector<double>& Get(const Samples& samples, const std::string& name) {
  static const std::vector<double> none;
  const auto found = samples.find(name);
  return found == samples.end() ? none : found->second;
}

// Round by round: f(a[r], b[r]).
template <typename Function>
std::vector<double> Each_Round(const std::vector<double>& a, const std::vector<double>& b,
                               Function f) {
  std::vector<double> out;
  for (size_t r = 0; r < a.size() && r < b.size(); ++r) out.push_back(f(a[r], b[r]));
  return out;
}

std::vector<double> Plus(const std::vector<double>& a, const std::vector<double>& b) {
  return Each_Round(a, b, [](double x, double y) { return x + y; });
}
std::vector<double> Minus(const std::vector<double>& a, const std::vector<double>& b) {
  return Each_Round(a, b, [](double x, double y) { return x - y; });
}
std::vector<double> Over(const std::vector<double>& a, const std::vector<double>& b) {
  return Each_Round(a, b, [](double x, double y) { return y != 0 ? x / y : 0; });
}

bool Readable(const std::vector<double>& values) {
  return !values.empty() &&
         std::none_of(values.begin(), values.end(), [](double v) { return v < 0; });
}

class Report {
 public:
  explicit Report(const Samples& samples) : samples_(samples) {}
  const std::vector<double>& operator[](const std::string& name) const {
    return Get(samples_, name);
  }

  // "met" or "MISSED", with the row's name added to those missed.
  const char* Verdict(bool met, const std::string& what) {
    if (!met) missed_ += (missed_.empty() ? "" : ", ") + what;
    return met ? "met" : "MISSED";
  }
  const std::string& missed() const { return missed_; }

 private:
  const Samples& samples_;
  std::string missed_;
};

// Per round, the median over the operations of name's figures.
std::vector<double> Median_Of_Operations(const Report& r, const std::string& prefix,
                                         const std::string& suffix) {
  std::vector<double> out;
  for (size_t round = 0;; ++round) {
    std::vector<double> of_round;
    for (const char* operation : kOperations) {
      const std::vector<double>& values = r[prefix + operation + suffix];
      if (round < values.size()) of_round.push_back(values[round]);
    }
    if (of_round.empty()) return out;
    out.push_back(Median(of_round));
  }
}

std::string Or_Dash(const std::vector<double>& values, int decimals) {
  return Readable(values) ? Spread(values, decimals) : "-";
}

void Print_Bare(const Report& r) {
  std::printf(
      "| bare hand-off, 64-bit and 32-bit process | p50 us | p99 us | processor us a round trip, "
      "both processes | wineserver us |\n");
  std::printf("|---|---:|---:|---:|---:|\n");
  const std::vector<double> fixed = Median_Of_Operations(r, "b2b ", " bare");
  std::printf(
      "| the bridge's hand-off, spinning first, always (beside the bridge's calls) | %s | - | - | "
      "- |\n",
      Spread(fixed, 2).c_str());
  const struct {
    const char* name;
    const char* label;
  } rows[] = {
      {"bare adaptive", "the bridge's hand-off, adaptive"},
      {"bare spin", "the shared words, watched for ever"},
      {"bare event", "a pair of auto-reset events"},
      {"bare event after 1", "a pair of events, answered after Sleep(1)"},
      {"bare fixed after 1", "spinning first, always, answered after Sleep(1)"},
      {"bare adaptive after 1", "adaptive, answered after Sleep(1)"},
      {"bare event after 10", "a pair of events, answered after Sleep(10)"},
  };
  for (const auto& row : rows) {
    const std::string name = row.name;
    const bool slow = name.find("after") != std::string::npos;
    std::printf(
        "| %s | %s | %s | %s | %s |\n", row.label, Spread(r[name + " p50"], slow ? 0 : 2).c_str(),
        Spread(r[name + " p99"], slow ? 0 : 1).c_str(), Or_Dash(r[name + " processor"], 1).c_str(),
        Or_Dash(r[name + " server"], 1).c_str());
  }
  for (const char* pace : {"1", "10"})
    std::printf("| Sleep(%s) alone, one process | %s | %s | %s | - |\n", pace,
                Spread(r[std::string("sleep ") + pace + " p50"], 0).c_str(),
                Spread(r[std::string("sleep ") + pace + " p99"], 0).c_str(),
                Or_Dash(r[std::string("sleep ") + pace + " processor"], 1).c_str());
  std::printf("\n");
}

void Print_Back_To_Back(Report* r) {
  std::printf(
      "| no-op antenna, back to back | nfcinit.dll p50 us | nfcinit64.dll p50 us | nfcinit64.dll "
      "p99 us | bare, spinning first, always, p50 us | bridge / bare | target |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---|\n");
  for (const char* operation : kOperations) {
    const std::string op = operation;
    const std::vector<double>& ratio = (*r)["b2b " + op + " ratio"];
    const bool met = !ratio.empty() && Median(ratio) <= kBackToBackTarget;
    std::printf("| %s | %s | %s | %s | %s | %s | <= %.1f %s |\n", operation,
                Spread((*r)["noop32 " + op + " p50"], 3).c_str(),
                Spread((*r)["b2b " + op + " bridge"], 3).c_str(),
                Spread((*r)["b2b " + op + " p99"], 1).c_str(),
                Spread((*r)["b2b " + op + " bare"], 3).c_str(), Spread(ratio, 2).c_str(),
                kBackToBackTarget, r->Verdict(met, op + " back to back"));
  }
  std::printf("\n");
}

void Print_Processor(Report* r) {
  const std::vector<double>& event = (*r)["bare event processor"];
  std::printf(
      "| processor time a call, us | nfcinit.dll, 32-bit host | nfcinit64.dll, host + helper | "
      "of which the helper | added | added / bare event round trip | target | added / bare "
      "event round trip at that pace | before the spin adapted: host + helper, added | "
      "wineserver: in process, bridge, before |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---|---:|---:|---|\n");
  const struct {
    const char* label;
    const char* in;
    const char* through;
    const char* before;
    int pace;  // of the bare round trip, less Sleep(pace) alone
    bool target;
  } rows[] = {
      {"no-op antenna, back to back", "noop32 back", "noop64 back", "always64 back", 0, false},
      {"`delay=1`, back to back", "sim32 back", "sim64 back", "simalways64 back", 1, true},
      {"`delay=10`, back to back", "slow32 back", "slow64 back", "slowalways64 back", 10, true},
      {"no-op antenna, one call every 50 ms", "noop32 paced", "noop64 paced", "always64 paced", 0,
       false},
  };
  for (const auto& row : rows) {
    const std::string in = row.in;
    const std::string through = row.through;
    const std::string before = row.before;
    const std::vector<double> bridge = Plus((*r)[through + " host"], (*r)[through + " helper"]);
    const std::vector<double> added = Minus(bridge, (*r)[in + " host"]);
    const std::vector<double> ratio = Over(added, event);
    const std::vector<double> old = Plus((*r)[before + " host"], (*r)[before + " helper"]);
    std::string target = "-";
    if (row.target) {
      const bool met = Readable(event) && Readable(bridge) && Median(ratio) <= kProcessorTarget;
      target = "<= " + Format(kProcessorTarget, 1) + " " +
               r->Verdict(met, std::string("processor time at ") + row.label);
    }
    std::string paced = "-";
    if (row.pace > 0) {
      const std::string pace = std::to_string(row.pace);
      const std::vector<double> bare = Minus((*r)["bare event after " + pace + " processor"],
                                             (*r)["sleep " + pace + " processor"]);
      paced = Spread(Over(added, bare), 2);
    }
    const bool servers = Readable((*r)[in + " server"]) && Readable((*r)[through + " server"]);
    std::printf(
        "| %s | %s | %s | %s | %s | %s | %s | %s | %s, %s | %s |\n", row.label,
        Spread((*r)[in + " host"], 1).c_str(), Spread(bridge, 1).c_str(),
        Spread((*r)[through + " helper"], 1).c_str(), Spread(added, 1).c_str(),
        Spread(ratio, 2).c_str(), target.c_str(), paced.c_str(), Spread(old, 1).c_str(),
        Spread(Minus(old, (*r)[in + " host"]), 1).c_str(),
        servers ? (Spread((*r)[in + " server"], 1) + ", " + Spread((*r)[through + " server"], 1) +
                   ", " + Spread((*r)[before + " server"], 1))
                      .c_str()
                : "-");
  }
  // Idle, the target is the helper's: a host of Wine's wakes now and
  // then in Sleep, with nfcinit.dll as with nfcinit64.dll.
  const std::vector<double>& helper = (*r)["noop64 idle helper"];
  const std::vector<double> idle = Plus((*r)["noop64 idle host"], helper);
  const bool idle_met = Readable(helper) && *std::max_element(helper.begin(), helper.end()) == 0;
  std::printf(
      "| idle, us a second (the helper started, no calls) | %s | %s | %s | %s | - | the helper "
      "0 %s | - | - | %s, %s |\n\n",
      Spread((*r)["noop32 idle host"], 1).c_str(), Spread(idle, 1).c_str(),
      Spread(helper, 1).c_str(), Spread(Minus(idle, (*r)["noop32 idle host"]), 1).c_str(),
      r->Verdict(idle_met, "idle"), Or_Dash((*r)["noop32 idle server"], 1).c_str(),
      Or_Dash((*r)["noop64 idle server"], 1).c_str());
}

void Print_Delay(Report* r) {
  std::printf(
      "| `delay=1` | nfcinit.dll p50 us | p99 us | nfcinit64.dll p50 us | p99 us | added at p50 "
      "| target |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---|\n");
  for (const char* operation : kOperations) {
    const std::string op = operation;
    const std::vector<double>& in = (*r)["sim32 " + op + " p50"];
    const std::vector<double>& through = (*r)["sim64 " + op + " p50"];
    const std::vector<double> percent = Each_Round(
        Minus(through, in), in, [](double a, double b) { return b != 0 ? 100 * a / b : 0; });
    const bool met = !percent.empty() && Median(percent) <= kDelayPercentTarget;
    std::printf("| %s | %s | %s | %s | %s | %s%% | <= %.0f%% %s |\n", operation,
                Spread(in, 0).c_str(), Spread((*r)["sim32 " + op + " p99"], 0).c_str(),
                Spread(through, 0).c_str(), Spread((*r)["sim64 " + op + " p99"], 0).c_str(),
                Spread(percent, 1).c_str(), kDelayPercentTarget,
                r->Verdict(met, op + " at delay=1"));
  }
  // The two are alike on a quiet machine, so a strict median would be a
  // coin's toss: the bridge is worse when it is worse in every round.
  const std::vector<double>& difference = (*r)["side difference"];
  const bool met =
      !difference.empty() && *std::min_element(difference.begin(), difference.end()) <= 0;
  std::printf(
      "\n| `delay=1`, the two bridges in turns in one host | nfcinit64.dll p50 us | before its "
      "spin adapted p50 us | now - before, p50 of neighbouring turns, us | target | bare "
      "hand-off, added over Sleep(1): spinning first, always | adaptive |\n");
  std::printf("|---|---:|---:|---:|---|---:|---:|\n");
  std::printf(
      "| the session's operations in turn | %s | %s | %s | <= 0 in a round at least %s | %s | %s "
      "|\n\n",
      Spread((*r)["side now"], 1).c_str(), Spread((*r)["side before"], 1).c_str(),
      Spread(difference, 1).c_str(), r->Verdict(met, "time at delay=1 against before"),
      Spread(Minus((*r)["bare fixed after 1 p50"], (*r)["sleep 1 p50"]), 0).c_str(),
      Spread(Minus((*r)["bare adaptive after 1 p50"], (*r)["sleep 1 p50"]), 0).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  options.rounds = Argument(argc, argv, "--rounds", options.rounds);
  options.calls = Argument(argc, argv, "--calls", options.calls);
  options.delay_calls = Argument(argc, argv, "--delay-calls", options.delay_calls);
  options.delay_processor_calls = 3 * options.delay_calls;
  options.delay10_calls = std::max(1, options.delay_calls / 3);
  options.paced_calls = Argument(argc, argv, "--paced-calls", options.paced_calls);
  options.warm_calls = Argument(argc, argv, "--warm-calls", options.warm_calls);
  options.idle_ms = Argument(argc, argv, "--idle-ms", options.idle_ms);
  options.batch = std::min(options.batch, options.calls);

  DWORD_PTR system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &processors.all, &system);
  std::vector<int> usable;
  for (int bit = 0; bit < 64; ++bit)
    if (processors.all >> bit & 1) usable.push_back(bit);
  const char* chosen = nullptr;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--processors") == 0) chosen = argv[i + 1];
  int host = usable.size() >= 2 ? usable[usable.size() - 2] : -1;
  int peer = usable.size() >= 2 ? usable.back() : -1;
  if (chosen != nullptr && std::strcmp(chosen, "all") == 0)
    host = peer = -1;
  else if (chosen != nullptr && std::sscanf(chosen, "%d,%d", &host, &peer) != 2)
    host = peer = -1;
  std::string pinned = "not pinned";
  if (host >= 0 && peer >= 0 && host != peer && host < 64 && peer < 64 &&
      (processors.all >> host & 1) && (processors.all >> peer & 1)) {
    processors.host = host;
    processors.peer = peer;
    pinned = "on processors " + std::to_string(host) + " (the host) and " + std::to_string(peer) +
             " (the helper, the bare partner)";
  }

  const unsigned server = processor_time::Wineserver();
  Samples samples;
  const size_t steps = sizeof kSteps / sizeof kSteps[0];
  for (int round = 0; round < options.rounds; ++round)
    for (size_t i = 0; i < steps; ++i) {
      const size_t step = (i + static_cast<size_t>(round)) % steps;
      if (!kSteps[step](&samples, options, server)) {
        std::fprintf(stderr, "bridge_bench: measurement %zu of round %d could not be made\n", step,
                     round + 1);
        return 1;
      }
    }

  Report report(samples);
  Print_Bare(report);
  Print_Back_To_Back(&report);
  Print_Processor(&report);
  Print_Delay(&report);
  std::printf("%s\n",
              report.missed().empty()
                  ? "bridge under 64-bit Wine: every target met"
                  : ("bridge under 64-bit Wine: targets MISSED: " + report.missed()).c_str());
  std::printf(
      "(median of %d rounds, lowest-highest in brackets; a round: %d back-to-back calls of each "
      "operation and round trips of each bare hand-off, the p50 over batches of %d; %d calls of "
      "each at delay=1 and round trips after Sleep(1); processor time over %d calls back to back, "
      "%d at delay=1, %d at delay=10 and %d 50 ms apart, after %d that settle the spin "
      "histories, and %d ms idle; back to back %s)\n",
      options.rounds, options.calls, options.batch, options.delay_calls, options.calls,
      options.delay_processor_calls, options.delay10_calls, options.paced_calls, options.warm_calls,
      options.idle_ms, pinned.c_str());
  return 0;
}
