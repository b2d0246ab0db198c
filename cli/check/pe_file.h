// What a file named as a DLL is, read from its headers and its export
// table without loading it: nfcinit check examines nfcinit.dll and
// ANTINTERFACE.DLL this way, whatever they turn out to be.  Reads only the
// headers and the export directory, never the whole file.
#ifndef NFCINIT_CLI_CHECK_PE_FILE_H
#define NFCINIT_CLI_CHECK_PE_FILE_H

#include <cstdint>
#include <string>
#include <vector>

enum class Pe_Kind {
  kMissing,     // nothing at that path
  kFolder,      // a folder
  kUnreadable,  // there, but it cannot be opened
  kNotWindows,  // no MZ and PE header: not a program or DLL at all
  kProgram,     // a PE image without the DLL flag
  kDll,         // a DLL, of machine
};

struct Pe_Export {
  std::string name;  // "" for an export by ordinal alone
  std::uint32_t ordinal = 0;
  std::uint32_t address = 0;  // its code's RVA (or a forwarder's text)
};

struct Pe_File {
  Pe_Kind kind = Pe_Kind::kMissing;
  std::uint16_t machine = 0;  // IMAGE_FILE_HEADER.Machine, for kProgram and kDll
  bool pe32_plus = false;     // the 64-bit optional header
  std::vector<Pe_Export> exports;
  // Set when the export table is there but does not fit the file.
  bool exports_damaged = false;
};

constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMachineArm64 = 0xAA64;

// At most this many exports are read; a longer table is cut there.
constexpr std::size_t kMaxExportsRead = 4096;

Pe_File Read_Pe_File(const std::string& path);

// "a 32-bit (x86) DLL", "a 64-bit (x64) DLL", "a 64-bit (ARM64) DLL",
// "an ARM DLL", "a DLL for machine 0x1234".
std::string Dll_Text(std::uint16_t machine);
// The same for a program: "a 32-bit (x86) program".
std::string Program_Text(std::uint16_t machine);

// The export of that name, or null.
const Pe_Export* Find_Export(const Pe_File& file, const std::string& name);

#endif
