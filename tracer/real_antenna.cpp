#include "real_antenna.h"

#include <algorithm>
#include <cstdint>

#include "devtool_names.h"
#include "nfcinit_loader.h"
#include "paths.h"
#include "report.h"

// In a section of its own, so that the section table, among the first few
// kilobytes of the file, tells a copy of the tracer from the real library
// whatever the file's size.
__attribute__((section(".nfctrc"), used)) const char kTracerMark[] =
    "nfcinit tracing ANTINTERFACE.DLL: forwards to the real one";

namespace {

constexpr char kAntSend[] = NFCINIT_ANT_SEND_IMPORT;
constexpr char kAntRecv[] = NFCINIT_ANT_RECV_IMPORT;
constexpr char kRenamed[] = NFCINIT_RENAMED_ANTENNA;
constexpr char kVariable[] = NFCINIT_REAL_ANTENNA_VARIABLE;
constexpr char kMarkSection[8] = {'.', 'n', 'f', 'c', 't', 'r', 'c', 0};

// A PE image has at most 96 sections.
enum : std::uint32_t { kDosHeader = 64, kPeHeader = 24, kSectionHeader = 40, kMostSections = 96 };

std::uint32_t Little_Endian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

bool Read_At(HANDLE file, std::uint32_t offset, unsigned char* bytes, std::uint32_t count) {
  LARGE_INTEGER position{};
  position.QuadPart = offset;
  DWORD read = 0;
  return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0 &&
         ReadFile(file, bytes, count, &read, nullptr) != 0 && read == count;
}

// What is wrong with the open file as a 32-bit DLL of the antenna
// interface, read from its headers alone: the DOS header, the PE header
// and the section table; "" when nothing is.
std::string Examine_Headers(HANDLE file) {
  unsigned char dos[kDosHeader];
  unsigned char pe[kPeHeader];
  if (!Read_At(file, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
    return "is not a DLL at all";
  const std::uint32_t pe_offset = Little_Endian(dos + 0x3C, 4);
  if (!Read_At(file, pe_offset, pe, sizeof pe) || pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 ||
      pe[3] != 0)
    return "is not a DLL at all";
  const std::uint32_t machine = Little_Endian(pe + 4, 2);
  const std::uint32_t sections = Little_Endian(pe + 6, 2);
  const std::uint32_t optional_header = Little_Endian(pe + 20, 2);
  const std::uint32_t characteristics = Little_Endian(pe + 22, 2);
  if ((characteristics & IMAGE_FILE_DLL) == 0) return "is a program, not a DLL";
  if (machine == 0x8664) return "is a 64-bit (x64) DLL; the tracer needs the 32-bit one";
  if (machine != IMAGE_FILE_MACHINE_I386) return "is a DLL for another machine, not 32-bit x86";
  if (sections > kMostSections) return "is not a DLL at all";
  unsigned char table[kMostSections * kSectionHeader];
  if (!Read_At(file, pe_offset + kPeHeader + optional_header, table, sections * kSectionHeader))
    return "is not a DLL at all";
  for (std::uint32_t i = 0; i < sections; ++i) {
    const unsigned char* name = table + i * kSectionHeader;
    if (std::equal(name, name + sizeof kMarkSection, kMarkSection))
      return "is a copy of this tracer, not the real antenna interface";
  }
  return "";
}

// The file at path, as Examine_Headers finds it.
std::string Examine(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return "cannot be read: " + Windows_Error_Text(error);
  }
  std::string wrong = Examine_Headers(file);
  CloseHandle(file);
  return wrong;
}

}  // namespace

Real_Antenna Load_Real_Antenna(HMODULE own) {
  Real_Antenna real;
  const std::wstring own_path = Module_Path(own);
  const std::wstring named = Environment_Variable(kVariable);
  const std::wstring full = named.empty() ? Folder_Of(own_path) + Wide(kRenamed) : Full_Path(named);
  const std::wstring windows_path = Path_For_Windows(full);
  real.path = Ansi(full);
  const std::string where =
      named.empty() ? std::string(
                          " (the tracer's real antenna interface: rename the module's "
                          "own ANTINTERFACE.DLL to ") +
                          kRenamed + " beside the tracer, or name it in " + kVariable + ")"
                    : std::string(" (named by ") + kVariable + ")";
  if (lstrcmpiW(full.c_str(), own_path.c_str()) == 0) {
    real.error = real.path + " is this tracer itself" + where;
    return real;
  }
  const DWORD attributes = GetFileAttributesW(windows_path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    real.error = real.path + " was not found" + where;
    return real;
  }
  const std::string wrong = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "is a folder, not a DLL"
                                                                         : Examine(windows_path);
  if (!wrong.empty()) {
    real.error = real.path + " " + wrong + where;
    return real;
  }
  // Its own DLLs are found beside it first, as when it stands alone.
  HMODULE module = LoadLibraryExW(windows_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    const DWORD error = GetLastError();
    real.error = real.path + " cannot be loaded: " + Windows_Error_Text(error) + where;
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
