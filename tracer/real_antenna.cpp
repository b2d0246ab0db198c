#include "real_antenna.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "devtool_names.h"

const char kTracerMark[] = "nfcinit tracing ANTINTERFACE.DLL: forwards to the real one";

namespace {

constexpr char kAntSend[] = "?Ant_Send@@YGHHIPAEH@Z";
constexpr char kAntRecv[] = "?Ant_Recv@@YGHHIPAEH@Z";
constexpr char kRenamed[] = NFCINIT_RENAMED_ANTENNA;
constexpr char kVariable[] = NFCINIT_REAL_ANTENNA_VARIABLE;

std::string Module_Path(HMODULE module) {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  return {path, length};
}

std::string Full_Path(const std::string& path) {
  char full[MAX_PATH] = {};
  const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

std::string Variable(const char* name) {
  char value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::string(value, length) : std::string();
}

std::uint32_t Little_Endian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

bool Holds(const std::vector<char>& image, const char* text) {
  const std::string needle(text);
  return std::search(image.begin(), image.end(), needle.begin(), needle.end()) != image.end();
}

// What is wrong with the file as a 32-bit DLL of the antenna interface,
// read from its headers without loading it; "" when nothing is.
std::string Examine(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> image((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
  const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
  if (image.size() < 64 || bytes[0] != 'M' || bytes[1] != 'Z') return "is not a DLL at all";
  const std::uint32_t pe = Little_Endian(bytes + 0x3C, 4);
  if (pe > image.size() - 24 || bytes[pe] != 'P' || bytes[pe + 1] != 'E' || bytes[pe + 2] != 0 ||
      bytes[pe + 3] != 0)
    return "is not a DLL at all";
  const std::uint32_t machine = Little_Endian(bytes + pe + 4, 2);
  const std::uint32_t characteristics = Little_Endian(bytes + pe + 22, 2);
  if ((characteristics & IMAGE_FILE_DLL) == 0) return "is a program, not a DLL";
  if (machine == 0x8664) return "is a 64-bit (x64) DLL; the tracer needs the 32-bit one";
  if (machine != IMAGE_FILE_MACHINE_I386) return "is a DLL for another machine, not 32-bit x86";
  if (Holds(image, kTracerMark)) return "is a copy of this tracer, not the real antenna interface";
  return "";
}

}  // namespace

Real_Antenna Load_Real_Antenna(HMODULE own) {
  Real_Antenna real;
  const std::string own_path = Module_Path(own);
  const std::string named = Variable(kVariable);
  if (!named.empty()) {
    real.path = Full_Path(named);
  } else {
    const std::size_t slash = own_path.find_last_of("\\/");
    real.path =
        (slash == std::string::npos ? std::string() : own_path.substr(0, slash + 1)) + kRenamed;
  }
  const std::string where =
      named.empty() ? std::string(
                          " (the tracer's real antenna interface: rename the module's "
                          "own ANTINTERFACE.DLL to ") +
                          kRenamed + " beside the tracer, or name it in " + kVariable + ")"
                    : std::string(" (named by ") + kVariable + ")";
  if (lstrcmpiA(real.path.c_str(), own_path.c_str()) == 0) {
    real.error = real.path + " is this tracer itself" + where;
    return real;
  }
  if (GetFileAttributesA(real.path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    real.error = real.path + " was not found" + where;
    return real;
  }
  const std::string wrong = Examine(real.path);
  if (!wrong.empty()) {
    real.error = real.path + " " + wrong + where;
    return real;
  }
  // Its own DLLs are found beside it first, as when it stands alone.
  HMODULE module = LoadLibraryExA(real.path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    real.error =
        real.path + " cannot be loaded (error " + std::to_string(GetLastError()) + ")" + where;
    return real;
  }
  if (module == own) {
    real.error = real.path + " is this tracer itself" + where;
    return real;
  }
  FARPROC send = GetProcAddress(module, kAntSend);
  FARPROC recv = GetProcAddress(module, kAntRecv);
  if (send == nullptr || recv == nullptr) {
    FreeLibrary(module);
    real.error = real.path + " does not export " + (send == nullptr ? kAntSend : kAntRecv) +
                 ": it is not the antenna interface" + where;
    return real;
  }
  // Through the generic function pointer type, which any function pointer
  // converts to and back from.
  real.send = reinterpret_cast<Ant_Function>(reinterpret_cast<void (*)()>(send));
  real.recv = reinterpret_cast<Ant_Function>(reinterpret_cast<void (*)()>(recv));
  real.simulated = GetProcAddress(module, "Sim_Set_Trace") != nullptr;
  return real;
}
