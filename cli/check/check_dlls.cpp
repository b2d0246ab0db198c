// nfcinit.exe check: the DLLs Windows would load, found as Windows looks
// for them and examined from their files (pe_file.h, version_resource.h)
// before anything is loaded; behind the tracer, its real library and trace
// file; then, when both DLLs look usable, nfcinit.dll loaded as nfcinit.exe
// loads it, which runs the two DLLs' entry routines but none of the six
// operations, so no frame is sent.  A 64-bit host's folder is
// check_bridge.cpp's, with the pieces shared here (check_files.h).
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "check.h"
#include "check_files.h"
#include "devtool_names.h"
#include "nfcinit.h"
#include "nfcinit_library.h"
#include "nfcinit_loader.h"
#include "outcome.h"
#include "pe_file.h"
#include "version_resource.h"

namespace {

constexpr char kSimulatedHook[] = "Sim_Set_Trace";  // only the simulated module exports it
constexpr std::size_t kOthersListed = 6;

bool Same_File(const std::string& one, const std::string& other) {
  return lstrcmpiA(Full_Path(one).c_str(), Full_Path(other).c_str()) == 0;
}

// path with its file's name as the folder spells it ("ANTINTERFACE.dll"
// where it was looked for as ANTINTERFACE.DLL).
std::string As_Spelled(const std::string& path) {
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return path;
  FindClose(search);
  return Joined(Folder_Of(path), found.cFileName);
}

// A variable that is set and not empty; the tools treat an empty one as unset.
const char* Set_Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// Where Windows looks for a DLL named without a folder, in its safe search
// order: first (the exe's folder, or the folder of a DLL loaded by its
// path), the system folders, the current folder, then each folder of PATH.
std::vector<Place> Search_Order(const Place& first) {
  std::vector<Place> places = {first};
  char folder[MAX_PATH] = {};
  UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  if (length > 0 && length < MAX_PATH) places.push_back({{folder, length}, "in the system folder"});
  length = GetWindowsDirectoryA(folder, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    const std::string windows(folder, length);
    places.push_back({Joined(windows, "System"), "in the 16-bit system folder"});
    places.push_back({windows, "in the Windows folder"});
  }
  const DWORD current = GetCurrentDirectoryA(MAX_PATH, folder);
  if (current > 0 && current < MAX_PATH)
    places.push_back({{folder, current}, "in the current folder"});
  const char* path = std::getenv("PATH");
  std::string entries = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= entries.size();) {
    std::size_t end = entries.find(';', start);
    if (end == std::string::npos) end = entries.size();
    std::string entry = entries.substr(start, end - start);
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"')
      entry = entry.substr(1, entry.size() - 2);
    if (!entry.empty()) places.push_back({entry, "on PATH"});
    start = end + 1;
  }
  return places;
}

bool Has_Export_At(const Pe_File& file, const std::string& path, const std::string& what,
                   const Expected_Export& expected, const std::string& listed,
                   Check_Report* report) {
  const Pe_Export* by_name = Find_Export(file, expected.name);
  if (by_name == nullptr) {
    report->Problem(path + " has no export " + expected.name + ": it is not " + what +
                    ", or not one with " + listed);
    return false;
  }
  for (const Pe_Export& entry : file.exports)
    if (entry.ordinal == expected.ordinal && entry.address == by_name->address) return true;
  report->Problem(path + ": " + expected.name + " and ordinal " + std::to_string(expected.ordinal) +
                  " lead to different functions: it is not " + what);
  return false;
}

// "Sim_Set_Trace", "a, b, c", or the first few and how many more.
std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kOthersListed; ++i)
    text += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > kOthersListed)
    text += " and " + std::to_string(names.size() - kOthersListed) + " more";
  return text;
}

bool Check_Antenna_Exports(const Pe_File& file, const std::string& path, Check_Report* report) {
  const std::string send = NFCINIT_ANT_SEND_IMPORT;
  const std::string recv = NFCINIT_ANT_RECV_IMPORT;
  std::vector<std::string> others;
  for (const Pe_Export& entry : file.exports) {
    if (entry.name == send || entry.name == recv) continue;
    others.push_back(entry.name.empty() ? "ordinal " + std::to_string(entry.ordinal) : entry.name);
  }
  if (Find_Export(file, send) != nullptr && Find_Export(file, recv) != nullptr) {
    report->Line("exports Ant_Send and Ant_Recv as nfcinit.dll imports them" +
                 (others.empty() ? std::string() : ", and " + Listed(others)));
    return true;
  }
  const std::string exported = file.exports_damaged ? "an export table that cannot be read"
                               : others.empty()     ? "nothing else"
                                                    : Listed(others);
  report->Problem(path + " does not export Ant_Send and Ant_Recv as nfcinit.dll imports them (" +
                  send + ", " + recv + "), only " + exported +
                  ": it is not the antenna interface nfcinit.dll needs");
  return false;
}

void Check_Trace_File(Check_Report* report) {
  const char* named = Set_Variable(NFCINIT_TRACE_FILE_VARIABLE);
  std::string path;
  if (named != nullptr) {
    path = Full_Path(named);
  } else {
    char temp[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH, temp);
    path = Joined(length > 0 && length < MAX_PATH ? std::string(temp, length) : std::string("."),
                  NFCINIT_DEFAULT_TRACE_NAME);
  }
  report->Part("the tracer's trace file: " + path);
  report->Line(named != nullptr ? "named by " NFCINIT_TRACE_FILE_VARIABLE
                                : "in the user's temporary folder (" NFCINIT_TRACE_FILE_VARIABLE
                                  " is not set)");
  const std::string fix = "; set " NFCINIT_TRACE_FILE_VARIABLE " to a file you can write";
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    report->Problem("the trace file " + path + " is a folder" + fix);
  } else if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Opened as the tracer opens it, but only if it is there: nothing is
    // made or written.
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      report->Problem("the trace file " + path + " cannot be opened to append to (error " +
                      std::to_string(GetLastError()) + ")" + fix);
      return;
    }
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    CloseHandle(file);
    report->Line("holds " + std::to_string(size.QuadPart) +
                 " bytes; each run of the host appends its trace");
  } else {
    const std::string folder = Folder_Of(path);
    const DWORD folder_attributes = GetFileAttributesA(folder.c_str());
    if (folder_attributes == INVALID_FILE_ATTRIBUTES ||
        (folder_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      report->Problem("the folder of the trace file, " + folder + ", does not exist" + fix);
    else
      report->Line("not there yet: the tracer makes it at the first transfer");
  }
}

// What lies behind the tracer at tracer_path: the library it forwards to,
// as it looks for it, and the file it traces to.
void Check_Behind_Tracer(const std::string& tracer_path, const Loader& loader, Antenna_Kind* kind,
                         Check_Report* report) {
  const char* named = Set_Variable(NFCINIT_REAL_ANTENNA_VARIABLE);
  const std::string real =
      named != nullptr ? Full_Path(named) : Joined(Folder_Of(tracer_path), NFCINIT_RENAMED_ANTENNA);
  report->Part("the tracer's real antenna interface: " + real);
  report->Line(named != nullptr ? "named by " NFCINIT_REAL_ANTENNA_VARIABLE
                                : NFCINIT_RENAMED_ANTENNA
                   " beside the tracer (" NFCINIT_REAL_ANTENNA_VARIABLE " is not set)");
  if (Same_File(real, tracer_path)) {
    report->Problem(real + " is the tracer itself; name the real antenna interface in " +
                    NFCINIT_REAL_ANTENNA_VARIABLE);
  } else if (!Exists(real)) {
    report->Problem(real + " was not found; rename the module's own ANTINTERFACE.DLL to " +
                    NFCINIT_RENAMED_ANTENNA + " beside the tracer, or name it in " +
                    NFCINIT_REAL_ANTENNA_VARIABLE);
  } else {
    const Examined examined = Examine_Antenna(real, loader, report);
    if (examined.tool == Tool::kTracer)
      report->Problem(real + " is a copy of the tracer, not the real antenna interface");
    kind->simulated = examined.tool == Tool::kSimulated;
  }
  Check_Trace_File(report);
}

}  // namespace

const Loader kNfcinitExe = {kMachineI386, "32-bit", "nfcinit.exe is 32-bit"};

std::string Folder_Of(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string Joined(const std::string& folder, const std::string& name) {
  const bool ends_in_slash = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
  return folder + (ends_in_slash ? "" : "\\") + name;
}

std::string Full_Path(const std::string& path) {
  char full[MAX_PATH] = {};
  const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

std::string Module_Path(HMODULE module) {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  return length < MAX_PATH ? std::string(path, length) : std::string();
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Found Search(const std::string& name, const Place& first) {
  for (const Place& place : Search_Order(first)) {
    const std::string path = Joined(place.folder, name);
    if (Exists(path)) return {As_Spelled(Full_Path(path)), place.where};
  }
  return {};
}

std::string Searched(const Place& first) {
  return first.where + ", in the system and Windows folders, in the current folder or on PATH";
}

std::string Described(const std::string& image, const Version_Resource& version) {
  std::string line = image + ", ";
  if (!version.present) return line + "without a version resource";
  line += "version " + version.file_version;
  if (!version.description.empty()) line += ": " + version.description;
  if (!version.company.empty()) line += " (" + version.company + ")";
  return line;
}

bool Describe(const Pe_File& file, const std::string& path, const std::string& what, bool named,
              const Loader& loader, Version_Resource* version, Check_Report* report) {
  const std::string fix = std::string("; use the ") + loader.bits + " " + what;
  switch (file.kind) {
    case Pe_Kind::kMissing:
      report->Problem(path + " does not exist");
      return false;
    case Pe_Kind::kFolder:
      report->Problem(named ? "--dll: " + path + " is a folder, not a DLL; give the path of " +
                                  what + " itself"
                            : path + " is a folder, not a DLL; move it away from there");
      return false;
    case Pe_Kind::kUnreadable:
      report->Problem(path + " cannot be opened to be read");
      return false;
    case Pe_Kind::kNotWindows:
      report->Problem(path + " is not a DLL at all" + fix);
      return false;
    case Pe_Kind::kProgram:
      report->Problem(path + " is a program, not a DLL" + fix);
      return false;
    case Pe_Kind::kDll:
      break;
  }
  *version = Read_Version_Resource(path);
  report->Line(Described(Dll_Text(file.machine), *version));
  if (file.machine != loader.machine) {
    report->Problem(path + " is " + Dll_Text(file.machine) + ", but " + loader.clause + fix);
    return false;
  }
  return true;
}

bool Check_Exports(const Pe_File& file, const std::string& path, const std::string& what,
                   const std::vector<Expected_Export>& expected, const std::string& listed,
                   Check_Report* report) {
  if (file.exports_damaged) {
    report->Problem(path + ": its export table cannot be read: it is not " + what);
    return false;
  }
  for (const Expected_Export& each : expected)
    if (!Has_Export_At(file, path, what, each, listed, report)) return false;
  report->Line("exports " + listed + ", each at its ordinal");
  return true;
}

// As nfcinit_loader.h binds them: each name, and its ordinal to the same code.
bool Check_Operations(const Pe_File& file, const std::string& path, Check_Report* report) {
#define NFCINIT_EXPECTED_EXPORT(operation, name, ordinal) {name, ordinal},
  static const std::vector<Expected_Export> kOperations = {
      NFCINIT_EXPORTS(NFCINIT_EXPECTED_EXPORT)};
#undef NFCINIT_EXPECTED_EXPORT
  return Check_Exports(file, path, "nfcinit.dll", kOperations, "the six operations", report);
}

Examined Examine_Antenna(const std::string& path, const Loader& loader, Check_Report* report) {
  Examined examined;
  const Pe_File file = Read_Pe_File(path);
  Version_Resource version;
  if (!Describe(file, path, kAntennaName, false, loader, &version, report)) return examined;
  examined.usable = Check_Antenna_Exports(file, path, report);
  if (version.internal_name == NFCINIT_TRACER_INTERNAL_NAME) {
    examined.tool = Tool::kTracer;
    report->Line(
        "the tracing ANTINTERFACE.DLL: it forwards every transfer to the real antenna "
        "interface and records it");
  } else if (version.internal_name == NFCINIT_SIMULATED_INTERNAL_NAME ||
             Find_Export(file, kSimulatedHook) != nullptr) {
    examined.tool = Tool::kSimulated;
    report->Line("the simulated module: a development tool that drives no hardware");
  } else {
    report->Line(
        "none of nfcinit's development tools: the module's own antenna interface, or "
        "another");
  }
  return examined;
}

Antenna_Kind Check_Antenna(const Place& first, const Loader& loader, bool* usable,
                           Check_Report* report) {
  Antenna_Kind kind;
  *usable = false;
  // Named by NFCINIT_ANTENNA, it is loaded by that path before nfcinit.dll,
  // and nfcinit.dll's import binds to it wherever Windows would look.
  const char* named = Set_Variable(NFCINIT_ANTENNA_VARIABLE);
  const Found antenna = named != nullptr
                            ? Found{Full_Path(named), "named by " NFCINIT_ANTENNA_VARIABLE}
                            : Search(kAntennaName, first);
  report->Part(std::string(kAntennaName) + ": " +
               (antenna.path.empty() ? std::string("not found") : antenna.path));
  if (antenna.path.empty()) {
    report->Problem(std::string(kAntennaName) + " was not found " + Searched(first) +
                    "; install the antenna interface that comes with the module (to try nfcinit "
                    "without one, use the simulated one from devtools\\simulated-antenna)");
    return kind;
  }
  const std::string shown_as = antenna.path + " (named by " NFCINIT_ANTENNA_VARIABLE ")";
  if (named != nullptr) {
    report->Line("named by " NFCINIT_ANTENNA_VARIABLE
                 ": loaded by its full path before nfcinit.dll, whose import binds to it");
    if (!Exists(antenna.path)) {
      report->Problem(shown_as +
                      " was not found; give the full path of the module's own ANTINTERFACE.DLL");
      return kind;
    }
  } else {
    report->Line("found " + antenna.where);
  }
  const Examined examined = Examine_Antenna(antenna.path, loader, report);
  kind.path = antenna.path;
  kind.simulated = examined.tool == Tool::kSimulated;
  kind.tracer = examined.tool == Tool::kTracer;
  *usable = examined.usable;
  const std::string name = antenna.path.substr(antenna.path.find_last_of("\\/") + 1);
  if (named != nullptr && lstrcmpiA(name.c_str(), kAntennaName) != 0) {
    report->Problem(shown_as +
                    " is not called ANTINTERFACE.DLL, the name nfcinit.dll imports; name the "
                    "module's own ANTINTERFACE.DLL");
    *usable = false;
  }
  if (kind.tracer) Check_Behind_Tracer(antenna.path, loader, &kind, report);
  return kind;
}

void Check_Antenna_Variable(Check_Report* report) {
  const char* named = Set_Variable(NFCINIT_ANTENNA_VARIABLE);
  if (named == nullptr)
    report->Line(NFCINIT_ANTENNA_VARIABLE ": not set");
  else
    report->Line(NFCINIT_ANTENNA_VARIABLE ": \"" + std::string(named) +
                 "\" (the ANTINTERFACE.DLL part above)");
}

void Check_Load(const std::string& dll_path, const std::string& antenna_path,
                const std::string& title, const std::string& loaded_as, Check_Report* report) {
  report->Part(title);
  try {
    (void)Load_Nfcinit_Library(dll_path);
  } catch (const Setup_Error& error) {
    report->Problem(error.what());
    return;
  }
  report->Line("Windows loads nfcinit.dll and its ANTINTERFACE.DLL" + loaded_as +
               "; no operation was called");
  HMODULE antenna = GetModuleHandleA(kAntennaName);
  const std::string loaded = antenna != nullptr ? Module_Path(antenna) : std::string();
  if (!loaded.empty() && !Same_File(loaded, antenna_path))
    report->Line("note: Windows took ANTINTERFACE.DLL from " + loaded + ", not from " +
                 antenna_path);
}

namespace {

// A 64-bit host's folder: nfcinit64.dll is beside nfcinit.exe, or --dll
// names it (a file of that name, or a 64-bit DLL of another name).
bool Is_64_Bit_Host(const std::string& named, const Place& first) {
  if (named.empty()) return Exists(Joined(first.folder, "nfcinit64.dll"));
  const std::string name = named.substr(named.find_last_of("\\/") + 1);
  if (lstrcmpiA(name.c_str(), "nfcinit64.dll") == 0) return true;
  if (lstrcmpiA(name.c_str(), "nfcinit.dll") == 0) return false;
  const Pe_File file = Read_Pe_File(named);
  return file.kind == Pe_Kind::kDll && file.machine == kMachineAmd64;
}

}  // namespace

Antenna_Kind Check_Libraries(const Host_Options& options, Check_Host host, Check_Report* report) {
  const std::string exe = Module_Path(nullptr);
  report->Part("nfcinit.exe " NFCINIT_VERSION_STRING ": " + exe);
  const std::string named = options.dll_path.empty() ? "" : Full_Path(options.dll_path);
  const Place beside_exe{Folder_Of(exe), "beside nfcinit.exe"};
  if (host == Check_Host::k64Bit ||
      (host == Check_Host::kAsFound && Is_64_Bit_Host(named, beside_exe)))
    return Check_Bridge_Libraries(named, beside_exe, host == Check_Host::kAsFound, report);

  // nfcinit.dll: named with --dll, else by the search.
  Place first = beside_exe;
  std::string dll;
  if (!named.empty()) {
    dll = named;
    report->Part("nfcinit.dll: " + dll);
    report->Line("named with --dll");
    if (!Exists(dll)) report->Problem("--dll: " + dll + " does not exist");
    // Loaded by its path, its own DLLs are looked for beside it first.
    first = {Folder_Of(dll), "beside nfcinit.dll"};
  } else {
    const Found found = Search("nfcinit.dll", first);
    dll = found.path;
    report->Part("nfcinit.dll: " + (dll.empty() ? std::string("not found") : dll));
    if (dll.empty())
      report->Problem("nfcinit.dll was not found " + Searched(first) +
                      "; put it beside nfcinit.exe, or name it with --dll PATH");
    else
      report->Line("found " + found.where);
  }
  bool usable = false;
  if (Exists(dll)) {
    const Pe_File file = Read_Pe_File(dll);
    Version_Resource version;
    usable = Describe(file, dll, "nfcinit.dll", !named.empty(), kNfcinitExe, &version, report) &&
             Check_Operations(file, dll, report);
  }

  // ANTINTERFACE.DLL, as Windows looks for it on behalf of nfcinit.dll.
  bool antenna_usable = false;
  Antenna_Kind kind = Check_Antenna(first, kNfcinitExe, &antenna_usable, report);
  if (usable && antenna_usable) Check_Load(options.dll_path, kind.path, "loading:", "", report);
  return kind;
}
