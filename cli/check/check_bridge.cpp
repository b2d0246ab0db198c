// nfcinit.exe check in a 64-bit host's folder: the files as nfcinit64.dll
// and its helper find them.  nfcinit64.dll where the host finds it (or
// named with --dll); nfcinit-bridge32.exe beside it, 32-bit and of its
// release; nfcinit.dll beside the helper, which loads it by that path; the
// ANTINTERFACE.DLL that nfcinit.dll gets there.  Then the helper is
// started as nfcinit64.dll starts it, with the bridge's own code
// (helper_launch.cpp), and answers its start: nfcinit.dll and
// ANTINTERFACE.DLL loaded in it, their entry routines run, and no
// operation called, so no frame is sent.  nfcinit.exe is 32-bit, so it
// reads nfcinit64.dll's file but cannot load it.
#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "bridge_error.h"
#include "check.h"
#include "check_files.h"
#include "helper_launch.h"
#include "nfcinit.h"
#include "pe_file.h"
#include "version_resource.h"

namespace nfcinit_bridge {
namespace {

// nfcinit64.dll keeps a reason for each thread (bridge_error.cpp); check
// starts one helper from one thread, so one line does here.
char start_reason[kReasonTextSize];

}  // namespace

Text_Line Begin_Error() { return {start_reason, kReasonTextSize}; }

}  // namespace nfcinit_bridge

namespace {

constexpr char kHelperName[] = "nfcinit-bridge32.exe";

// nfcinit64.dll's exports, as a 64-bit host binds them.  (nfcinit_loader.h
// names them only where it is compiled for a 64-bit host.)
// generated:begin x64-exports-cpp (from facts/operations.toml; docs/testing.md)
constexpr Expected_Export kNfcinit64Exports[] = {
    {"?Find_Target@@YAHHEEEEEEEEEPEAE@Z", 1},
    {"?DEP_REQ@@YAHHEEEEPEAE@Z", 2},
    {"?RLS_REQ@@YAHHEE@Z", 3},
    {"?DSL_REQ@@YAHH@Z", 4},
    {"?WUP_REQ@@YAHH@Z", 5},
    {"?Target@@YAHHPEAE@Z", 6},
    {"Nfcinit_Bridge_Error", 7},
};
// generated:end x64-exports-cpp

const Loader k64BitHost = {kMachineAmd64, "64-bit", "a 64-bit host loads only a 64-bit DLL"};
const Loader kHelper = {kMachineI386, "32-bit", "nfcinit-bridge32.exe, which loads it, is 32-bit"};

// The helper at path: a 32-bit program of nfcinit64.dll's version.
bool Check_Helper(const std::string& path, const Version_Resource& dll_version,
                  Check_Report* report) {
  const std::string not_helper = ", not the 32-bit helper nfcinit64.dll needs";
  const std::string same_release =
      "put the nfcinit-bridge32.exe and nfcinit.dll of nfcinit64.dll's release beside it";
  const Pe_File file = Read_Pe_File(path);
  Version_Resource version;
  switch (file.kind) {
    case Pe_Kind::kMissing:
      report->Problem("nfcinit-bridge32.exe was not found beside nfcinit64.dll; " + same_release);
      return false;
    case Pe_Kind::kFolder:
      report->Problem(path + " is a folder" + not_helper + "; move it away from there");
      return false;
    case Pe_Kind::kUnreadable:
      report->Problem(path + " cannot be opened to be read");
      return false;
    case Pe_Kind::kNotWindows:
      report->Problem(path + " is not a Windows program at all" + not_helper);
      return false;
    case Pe_Kind::kDll:
      report->Line(Described(Dll_Text(file.machine), Read_Version_Resource(path)));
      report->Problem(path + " is a DLL" + not_helper);
      return false;
    case Pe_Kind::kProgram:
      break;
  }
  version = Read_Version_Resource(path);
  report->Line(Described(Program_Text(file.machine), version));
  if (file.machine != kMachineI386) {
    report->Problem(path + " is " + Program_Text(file.machine) + not_helper);
    return false;
  }
  if (!version.present) {
    report->Problem(path +
                    " has no version resource: it is not the helper of an nfcinit release; " +
                    same_release);
    return false;
  }
  if (dll_version.present && version.file_version != dll_version.file_version) {
    report->Problem("nfcinit-bridge32.exe is version " + version.file_version + ", nfcinit64.dll " +
                    dll_version.file_version +
                    ": put the nfcinit-bridge32.exe and nfcinit.dll of the same release beside it");
    return false;
  }
  return true;
}

// nfcinit.dll at path, beside the helper.
bool Check_Helper_Library(const std::string& path, const Version_Resource& dll_version,
                          Check_Report* report) {
  if (!Exists(path)) {
    report->Problem(
        "nfcinit.dll was not found beside nfcinit-bridge32.exe, which loads it from "
        "there; put the nfcinit.dll of nfcinit64.dll's release beside it");
    return false;
  }
  const Pe_File file = Read_Pe_File(path);
  Version_Resource version;
  if (!Describe(file, path, "nfcinit.dll", false, kHelper, &version, report) ||
      !Check_Operations(file, path, report))
    return false;
  if (version.present && dll_version.present && version.file_version != dll_version.file_version)
    report->Line("note: not the version of nfcinit64.dll (" + dll_version.file_version +
                 "); the three files of one release are what was tested together");
  return true;
}

// The helper at path, started as nfcinit64.dll starts it, and asked to end
// once it has answered its start.  This nfcinit.exe speaks its own
// version's channel, so it starts only a helper of that version; any
// other's folder it loads nfcinit.dll from as the helper would.
void Check_Start(const std::string& path, const Version_Resource& dll_version,
                 const std::string& library, const std::string& antenna, Check_Report* report) {
  const std::string own_version = NFCINIT_VERSION_STRING ".0";
  if (dll_version.file_version != own_version) {
    Check_Load(library, antenna, "loading, as the helper does:", " as nfcinit-bridge32.exe would",
               report);
    report->Line("the helper was not started: nfcinit.exe " NFCINIT_VERSION_STRING
                 " starts the helper of its own release only; the nfcinit.exe of nfcinit64.dll's "
                 "release does");
    return;
  }
  report->Part("starting the helper:");
  WCHAR wide[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH) <= 0) {
    report->Problem("the path " + path + " cannot be given to Windows' wide functions");
    return;
  }
  nfcinit_bridge::Clock clock;
  nfcinit_bridge::Set_Up_Clock(&clock);
  nfcinit_bridge::Helper helper;
  if (!nfcinit_bridge::Start_Helper_At(&helper, wide, clock)) {
    report->Problem(nfcinit_bridge::start_reason);
    return;
  }
  nfcinit_bridge::Stop_Helper(&helper, true);
  report->Line(
      "nfcinit-bridge32.exe started, loaded nfcinit.dll and its ANTINTERFACE.DLL, and answered as "
      "nfcinit64.dll expects; no operation was called");
}

}  // namespace

Antenna_Kind Check_Bridge_Libraries(const std::string& named, const Place& first, bool as_found,
                                    Check_Report* report) {
  // nfcinit64.dll: named with --dll, else where the host finds it.
  std::string dll = named;
  if (!named.empty()) {
    report->Part("nfcinit64.dll: " + dll);
    report->Line("named with --dll");
    if (!Exists(dll)) report->Problem("--dll: " + dll + " does not exist");
  } else {
    const Found found = Search("nfcinit64.dll", first);
    dll = found.path;
    report->Part("nfcinit64.dll: " + (dll.empty() ? std::string("not found") : dll));
    if (dll.empty())
      report->Problem("nfcinit64.dll was not found " + Searched(first) +
                      "; put it beside nfcinit.exe, or name it with --dll PATH");
    else
      report->Line("found " + found.where);
  }
  if (as_found)
    report->Line(
        "so this is checked as a 64-bit host's folder (check "
        "--32-bit checks it as a 32-bit host's)");
  Version_Resource dll_version;
  bool usable = false;
  if (Exists(dll)) {
    const Pe_File file = Read_Pe_File(dll);
    usable =
        Describe(file, dll, "nfcinit64.dll", !named.empty(), k64BitHost, &dll_version, report) &&
        Check_Exports(file, dll, "nfcinit64.dll",
                      {std::begin(kNfcinit64Exports), std::end(kNfcinit64Exports)},
                      "the six operations and Nfcinit_Bridge_Error", report);
  }

  // Its helper, beside it; nfcinit.dll beside the helper.
  const std::string folder = dll.empty() ? first.folder : Folder_Of(dll);
  const std::string helper = Joined(folder, kHelperName);
  report->Part(std::string(kHelperName) + ": " + helper);
  report->Line("beside nfcinit64.dll, where it looks for its helper");
  usable = Check_Helper(helper, dll_version, report) && usable;
  const std::string library = Joined(folder, "nfcinit.dll");
  report->Part("nfcinit.dll: " + library);
  report->Line("beside nfcinit-bridge32.exe, which loads it from there");
  usable = Check_Helper_Library(library, dll_version, report) && usable;

  // ANTINTERFACE.DLL, as Windows looks for it on behalf of that nfcinit.dll.
  bool antenna_usable = false;
  Antenna_Kind kind =
      Check_Antenna({folder, "beside nfcinit-bridge32.exe"}, kHelper, &antenna_usable, report);
  if (usable && antenna_usable) Check_Start(helper, dll_version, library, kind.path, report);
  return kind;
}
