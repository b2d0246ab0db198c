// The processor time (user and system together) of the processes a
// measurement of the bridge involves, as Linux counts it: Wine maps Z:\ to
// the root of the file system and opens files in its server, so a Windows
// program can read /proc/PID/task/TID/schedstat, each thread's time on a
// processor in nanoseconds, of any process: its own, its helper's, and
// through /proc/self its prefix's wineserver's.  (Wine 8's GetProcessTimes
// gives the caller's own times, in 10 ms steps, for any process, and it
// has no call that names a process's Linux PID.)  A process is found by
// its command line, which Wine gives its Linux process as its argv.
#ifndef NFCINIT_BENCH_BRIDGE_PROCESSOR_TIME_H
#define NFCINIT_BENCH_BRIDGE_PROCESSOR_TIME_H

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace processor_time {

inline std::string Read(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

inline std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do
    if (std::isdigit(static_cast<unsigned char>(found.cFileName[0])))
      names.push_back(found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

inline bool Same_Text(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The Linux PID of the one process whose argv, from its word first on,
// begins with these words (letter case aside); 0 when none or more than
// one does.
inline unsigned Find(const std::vector<std::string>& words, size_t first = 0) {
  unsigned found = 0;
  int matches = 0;
  for (const std::string& pid : Entries("Z:\\proc")) {
    const std::string command = Read("Z:\\proc\\" + pid + "\\cmdline");
    std::vector<std::string> argv;
    for (size_t at = 0; at < command.size();) {
      const size_t end = command.find('\0', at);
      argv.push_back(command.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? command.size() : end + 1;
    }
    bool same = argv.size() >= first + words.size();
    for (size_t i = 0; same && i < words.size(); ++i) same = Same_Text(argv[first + i], words[i]);
    if (same) {
      found = static_cast<unsigned>(std::strtoul(pid.c_str(), nullptr, 10));
      ++matches;
    }
  }
  return matches == 1 ? found : 0;
}

// The prefix's wineserver: the process that opens /proc/self for Wine.
inline unsigned Wineserver() {
  const std::string stat = Read("Z:\\proc\\self\\stat");
  const size_t open = stat.find(" (wineserver");
  return open == std::string::npos ? 0
                                   : static_cast<unsigned>(std::strtoul(stat.c_str(), nullptr, 10));
}

// Nanoseconds the process's threads have run so far; -1 when it cannot
// be read (no such process, or no /proc to read).
inline long long Nanoseconds(unsigned pid) {
  if (pid == 0) return -1;
  const std::string tasks = "Z:\\proc\\" + std::to_string(pid) + "\\task";
  long long total = 0;
  bool any = false;
  for (const std::string& tid : Entries(tasks)) {
    const std::string schedstat = Read(tasks + "\\" + tid + "\\schedstat");
    if (schedstat.empty()) continue;
    total += std::strtoll(schedstat.c_str(), nullptr, 10);
    any = true;
  }
  return any ? total : -1;
}

// The processor time of a few processes over a stretch of a run: the
// nanoseconds each spent between two readings, less what reading costs
// (each reading opens files through the wineserver), taken as the median
// of a few readings with nothing between them.
class Meter {
 public:
  enum : size_t { kMost = 3 };

  explicit Meter(std::vector<unsigned> pids) : pids_(std::move(pids)) {
    std::vector<long long> empty[kMost];
    for (int i = 0; i < 7; ++i) {
      const std::vector<long long> before = Read();
      const std::vector<long long> after = Read();
      for (size_t p = 0; p < pids_.size(); ++p) empty[p].push_back(Difference(before[p], after[p]));
    }
    for (size_t p = 0; p < pids_.size(); ++p) {
      std::sort(empty[p].begin(), empty[p].end());
      overhead_[p] = empty[p][empty[p].size() / 2];
    }
  }

  std::vector<long long> Read() const {
    std::vector<long long> times;
    for (unsigned pid : pids_) times.push_back(Nanoseconds(pid));
    return times;
  }

  // Each process's nanoseconds from before to after, or -1.
  std::vector<long long> Spent(const std::vector<long long>& before,
                               const std::vector<long long>& after) const {
    std::vector<long long> spent;
    for (size_t p = 0; p < pids_.size(); ++p) {
      const long long difference = Difference(before[p], after[p]);
      spent.push_back(difference < 0 ? -1
                                     : std::max(0LL, difference - std::max(0LL, overhead_[p])));
    }
    return spent;
  }

 private:
  static long long Difference(long long before, long long after) {
    return before < 0 || after < 0 ? -1 : after - before;
  }

  std::vector<unsigned> pids_;
  long long overhead_[kMost] = {0, 0, 0};
};

}  // namespace processor_time

#endif
