// Times each operation of the shipped nfcinit.dll, called through the
// addresses its export table gives (as a host binds to it), against a
// no-op ANTINTERFACE.DLL.  Beside each, a baseline in this same host: it
// copies the same bytes with memcpy into a static area and makes the same
// two calls into ANTINTERFACE.DLL (and for Target copies the reply out),
// the least any implementation could do.  The ratio is the DLL's own cost.
//
// Each figure is the fastest of several repetitions of a batch of calls;
// the batches of all operations, sizes and baselines run in random order,
// so that a busy spell of the machine hits a few repetitions of many rather
// than every repetition of one.  Prints a Markdown table with the targets
// (DEP_REQ with 208 data bytes within 1.3 times its baseline, every
// operation at every size within 2 times) and one line saying whether all
// were met or which were missed.  Exits 1 only if a call failed.
//   dll_bench [--repetitions N] [--calls N]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nfcinit.h"
#include "nfcinit_loader.h"

namespace {

enum Operation { kFindTarget, kDepReq, kRlsReq, kDslReq, kWupReq, kTarget, kOperations };

const char* const kOperationNames[kOperations] = {"Find_Target", "DEP_REQ", "RLS_REQ",
                                                  "DSL_REQ",     "WUP_REQ", "Target"};

constexpr double kDepReq208Target = 1.3;
constexpr double kEveryTarget = 2.0;

// The six operations of nfcinit.dll, named as the .def names them.
struct Operations {
  decltype(&::Find_Target) Find_Target;
  decltype(&::DEP_REQ) DEP_REQ;
  decltype(&::RLS_REQ) RLS_REQ;
  decltype(&::DSL_REQ) DSL_REQ;
  decltype(&::WUP_REQ) WUP_REQ;
  decltype(&::Target) Target;
};

using Antenna_Call = int(__stdcall*)(int, unsigned int, unsigned char*, int);

Operations nfcinit;
Antenna_Call ant_send, ant_recv;
void (*set_reply_length)(unsigned char);

unsigned char caller_data[255];
unsigned char caller_out[255];
unsigned char baseline_source[213];  // the frame the operation would build
unsigned char baseline_tx[213];
unsigned char baseline_rx[255];
unsigned int baseline_frame_length;
unsigned int baseline_out_length;

template <typename Function>
bool Bind(Function* slot, FARPROC address, const char* name) {
  *slot = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
  if (address == nullptr) std::fprintf(stderr, "dll_bench: no export %s\n", name);
  return address != nullptr;
}

bool Load() {
  const HMODULE module = LoadLibraryA("nfcinit.dll");
  if (module == nullptr) {
    std::fprintf(stderr, "dll_bench: cannot load nfcinit.dll (error %lu)\n", GetLastError());
    return false;
  }
  bool all = true;
#define NFCINIT_BIND(name, decorated, ordinal) \
  all &= Bind(&nfcinit.name, GetProcAddress(module, decorated), decorated);
  NFCINIT_EXPORTS(NFCINIT_BIND)
#undef NFCINIT_BIND
  const HMODULE antenna = GetModuleHandleA("ANTINTERFACE.DLL");
  if (antenna == nullptr) {
    std::fprintf(stderr, "dll_bench: nfcinit.dll loaded no ANTINTERFACE.DLL\n");
    return false;
  }
  all &= Bind(&ant_send, GetProcAddress(antenna, NFCINIT_ANT_SEND_IMPORT), "Ant_Send");
  all &= Bind(&ant_recv, GetProcAddress(antenna, NFCINIT_ANT_RECV_IMPORT), "Ant_Recv");
  all &= Bind(&set_reply_length, GetProcAddress(antenna, "Bench_Set_Reply_Length"),
              "Bench_Set_Reply_Length (is ANTINTERFACE.DLL the no-op antenna?)");
  return all;
}

bool Has_Data(Operation op) { return op == kFindTarget || op == kDepReq || op == kTarget; }

struct Row {
  Operation op;
  int data_bytes;  // Find_Target holds at most 204: a frame as long as DEP_REQ's with 208
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (int op = 0; op < kOperations; ++op)
    for (const int size : {0, 3, 64, 208}) {
      if (size != 0 && !Has_Data(static_cast<Operation>(op))) continue;
      const int bytes = op == kFindTarget ? std::min(size, NFCINIT_FIND_TARGET_MAX_DATA) : size;
      rows.push_back({static_cast<Operation>(op), bytes});
    }
  return rows;
}

// The antenna's reply and the baseline's frame for one row.
void Set_Up(const Row& row) {
  for (int i = 0; i < 255; ++i) caller_data[i] = static_cast<unsigned char>(i);
  const int header = row.op == kFindTarget ? 9 : row.op == kDepReq || row.op == kRlsReq ? 5 : 3;
  const int sent_data = row.op == kFindTarget || row.op == kDepReq ? row.data_bytes : 0;
  baseline_frame_length = static_cast<unsigned int>(header + sent_data);
  std::memset(baseline_source, 0x21, sizeof baseline_source);
  std::memcpy(baseline_source + header, caller_data, static_cast<size_t>(sent_data));
  baseline_source[0] = static_cast<unsigned char>(baseline_frame_length);
  const int reply_length = row.op == kTarget ? 3 + row.data_bytes : 3;
  set_reply_length(static_cast<unsigned char>(reply_length));
  baseline_out_length = row.op == kTarget ? static_cast<unsigned int>(reply_length) : 0;
}

__attribute__((noinline)) int Baseline() {
  std::memcpy(baseline_tx, baseline_source, baseline_frame_length);
  if (ant_send(1, baseline_frame_length, baseline_tx, 500) !=
      static_cast<int>(baseline_frame_length))
    return -1;
  if (ant_recv(1, 255, baseline_rx, 500) < 0) return -1;
  if (baseline_out_length != 0) std::memcpy(caller_out, baseline_rx, baseline_out_length);
  return baseline_rx[2];
}

// calls calls of the row's operation (or of the baseline); the number of
// those that did not return 0.  One loop per operation, so that choosing
// the operation is not timed.
__attribute__((noinline)) int Run_Batch(const Row& row, bool baseline, int calls) {
  const auto count = static_cast<unsigned char>(row.data_bytes);
  int failures = 0;
  if (baseline) {
    for (int i = 0; i < calls; ++i) failures += Baseline() != 0;
    return failures;
  }
  switch (row.op) {
    case kFindTarget:
      for (int i = 0; i < calls; ++i)
        failures += nfcinit.Find_Target(1, 0x01, 0x12, 0x80, 0xA7, 0x55, 0x3C, 0x25, 0xF6, count,
                                        caller_data) != 0;
      break;
    case kDepReq:
      for (int i = 0; i < calls; ++i)
        failures += nfcinit.DEP_REQ(1, 0, 0x11, 0x22, count, caller_data) != 0;
      break;
    case kRlsReq:
      for (int i = 0; i < calls; ++i) failures += nfcinit.RLS_REQ(1, 0x01, 0x02) != 0;
      break;
    case kDslReq:
      for (int i = 0; i < calls; ++i) failures += nfcinit.DSL_REQ(1) != 0;
      break;
    case kWupReq:
      for (int i = 0; i < calls; ++i) failures += nfcinit.WUP_REQ(1) != 0;
      break;
    default:
      for (int i = 0; i < calls; ++i) failures += nfcinit.Target(1, caller_out) != 0;
      break;
  }
  return failures;
}

double Now_Ns() {
  static LARGE_INTEGER frequency;
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1e9 / static_cast<double>(frequency.QuadPart);
}

struct Batch {
  size_t row;
  bool baseline;
};

// xorshift: the order only needs to be mixed, not unpredictable.
unsigned Next_Random(unsigned* state) {
  *state ^= *state << 13;
  *state ^= *state >> 17;
  *state ^= *state << 5;
  return *state;
}

int Argument(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::max(1, std::atoi(argv[i + 1]));
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = Argument(argc, argv, "--repetitions", 21);
  const int calls = Argument(argc, argv, "--calls", 50000);
  if (!Load()) return 1;

  const std::vector<Row> rows = Rows();
  std::vector<Batch> batches;
  for (int r = 0; r < repetitions; ++r)
    for (size_t row = 0; row < rows.size(); ++row) {
      batches.push_back({row, true});
      batches.push_back({row, false});
    }
  unsigned state = static_cast<unsigned>(Now_Ns()) | 1u;
  for (size_t i = batches.size(); i > 1; --i)
    std::swap(batches[i - 1], batches[Next_Random(&state) % i]);

  // A third of a second of calls first, so that the first batches do not
  // pay for the processor's climb to full speed.
  Set_Up({kDepReq, 208});
  for (const double end = Now_Ns() + 3e8; Now_Ns() < end;) Run_Batch({kDepReq, 208}, false, 1000);

  std::vector<double> fastest(rows.size() * 2, 1e30);
  int failures = 0;
  for (const Batch& batch : batches) {
    const Row& row = rows[batch.row];
    Set_Up(row);
    const double start = Now_Ns();
    failures += Run_Batch(row, batch.baseline, calls);
    const double per_call = (Now_Ns() - start) / calls;
    double& best = fastest[batch.row * 2 + (batch.baseline ? 1 : 0)];
    best = std::min(best, per_call);
  }

  std::printf("| operation | data bytes | nfcinit.dll ns | baseline ns | ratio | target |\n");
  std::printf("|---|---:|---:|---:|---:|---|\n");
  std::string missed;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const double ratio = fastest[i * 2] / fastest[i * 2 + 1];
    const double target =
        row.op == kDepReq && row.data_bytes == 208 ? kDepReq208Target : kEveryTarget;
    const bool met = ratio <= target;
    std::printf("| %s | %d | %.1f | %.1f | %.2f | <= %.1f %s |\n", kOperationNames[row.op],
                row.data_bytes, fastest[i * 2], fastest[i * 2 + 1], ratio, target,
                met ? "met" : "MISSED");
    if (!met) {
      char text[80];
      std::snprintf(text, sizeof text, "%s%s/%d at %.2f (target %.1f)", missed.empty() ? "" : ", ",
                    kOperationNames[row.op], row.data_bytes, ratio, target);
      missed += text;
    }
  }
  std::printf("\n%s\n", missed.empty()
                            ? "nfcinit.dll under Wine: every time target met"
                            : ("nfcinit.dll under Wine: time targets MISSED: " + missed).c_str());
  std::printf("(fastest of %d repetitions of %d calls each, in random order)\n", repetitions,
              calls);
  if (failures != 0) std::fprintf(stderr, "dll_bench: %d calls did not return 0\n", failures);
  return failures == 0 ? 0 : 1;
}
