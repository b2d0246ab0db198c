// What nfcinit.exe check reads of the files in a host's folder, shared by
// the check of a 32-bit host's folder (check_dlls.cpp, which defines these)
// and of a 64-bit host's (check_bridge.cpp): where Windows finds a DLL,
// what a file is, whether it exports what its loader binds, and what
// stands behind the tracer.  Windows only.
#ifndef NFCINIT_CLI_CHECK_CHECK_FILES_H
#define NFCINIT_CLI_CHECK_CHECK_FILES_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "pe_file.h"
#include "version_resource.h"

constexpr char kAntennaName[] = "ANTINTERFACE.DLL";

std::string Folder_Of(const std::string& path);
std::string Joined(const std::string& folder, const std::string& name);
std::string Full_Path(const std::string& path);
std::string Module_Path(HMODULE module);  // null: this program's
bool Exists(const std::string& path);

// One folder of the search, and how the report names it.
struct Place {
  std::string folder;
  std::string where;  // "beside nfcinit.exe"
};

struct Found {
  std::string path;  // "" when it is nowhere
  std::string where;
};

// name, looked for as Windows looks for a DLL named without a folder: in
// first, the system folders, the current folder, then PATH.  A folder of
// the name counts: it stands where Windows looks, and hides any later file.
Found Search(const std::string& name, const Place& first);
// "beside nfcinit.exe, in the system and Windows folders, ... or on PATH".
std::string Searched(const Place& first);

// The process that loads a DLL, for the report's words about its machine.
struct Loader {
  std::uint16_t machine;
  const char* bits;    // "32-bit"
  const char* clause;  // after "but": "nfcinit.exe is 32-bit"
};
extern const Loader kNfcinitExe;

// "<image>, version 1.1.0.0: <description> (<company>)", or "<image>,
// without a version resource".
std::string Described(const std::string& image, const Version_Resource& version);

// The first line of what the DLL at path is; false, with the problem,
// unless it is a DLL of loader's machine.  what: the file that should be
// there ("nfcinit.dll"); named: given with --dll rather than found.
bool Describe(const Pe_File& file, const std::string& path, const std::string& what, bool named,
              const Loader& loader, Version_Resource* version, Check_Report* report);

// An export a loader binds: by name, and the same code at the ordinal.
struct Expected_Export {
  const char* name;
  std::uint32_t ordinal;
};

// Whether file exports each of expected (what: "nfcinit.dll"; listed: how
// the report says what it found, "the six operations").
bool Check_Exports(const Pe_File& file, const std::string& path, const std::string& what,
                   const std::vector<Expected_Export>& expected, const std::string& listed,
                   Check_Report* report);
// nfcinit.dll's six operations, as nfcinit_loader.h binds them.
bool Check_Operations(const Pe_File& file, const std::string& path, Check_Report* report);

enum class Tool { kNone, kSimulated, kTracer };

struct Examined {
  bool usable = false;
  Tool tool = Tool::kNone;
};

// An antenna interface at path, loaded by loader: what it is, whether
// nfcinit.dll can use it, and whether it is one of nfcinit's development
// tools.
Examined Examine_Antenna(const std::string& path, const Loader& loader, Check_Report* report);

// The ANTINTERFACE.DLL that nfcinit.dll gets when Windows looks for it from
// first: its part of the report, and behind the tracer its real library
// and trace file.  usable: whether nfcinit.dll can use it.
Antenna_Kind Check_Antenna(const Place& first, const Loader& loader, bool* usable,
                           Check_Report* report);

// nfcinit.dll at dll_path ("": as the usual search finds it) loaded here,
// as nfcinit.exe and the helper load it: Windows' own verdict on it and its
// ANTINTERFACE.DLL (antenna_path), which reading them cannot give.
// Calls none of the six operations.
void Check_Load(const std::string& dll_path, const std::string& antenna_path,
                const std::string& title, const std::string& loaded_as, Check_Report* report);

// The 64-bit host's part: nfcinit64.dll (at named, or found from first),
// its helper, the nfcinit.dll beside it, and the ANTINTERFACE.DLL the
// helper gets; then the helper started, when all is usable, to answer its
// start as it would to nfcinit64.dll.  as_found: check chose the 64-bit
// host's part itself, and says why.  (check_bridge.cpp)
Antenna_Kind Check_Bridge_Libraries(const std::string& named, const Place& first, bool as_found,
                                    Check_Report* report);

#endif
