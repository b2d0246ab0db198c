// On Windows nfcinit.exe loads nfcinit.dll at run time and looks up the six
// operations by their decorated names.  When that fails, the files
// themselves are examined, so that the one line of the error says which
// DLL is wrong and how: missing, not a DLL, 64-bit, or not the DLL it
// claims to be.
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>

#include "nfcinit_library.h"
#include "outcome.h"

namespace {

constexpr char kNfcinitDll[] = "nfcinit.dll";
constexpr char kAntennaDll[] = "ANTINTERFACE.DLL";

struct Decorated_Export {
  const char* name;
  FARPROC* slot;
};

enum class Image_Kind {
  kMissing,
  kNotWindows,  // no MZ/PE header
  kProgram,     // a PE image without the DLL flag
  kOtherMachine,
  kI386Dll,
};

struct Image {
  Image_Kind kind = Image_Kind::kMissing;
  std::uint16_t machine = 0;
};

std::uint32_t Little_Endian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// Reads just enough of the PE headers to tell what the file is.
Image Examine(const std::string& path) {
  Image image;
  std::ifstream file(path, std::ios::binary);
  if (!file) return image;
  image.kind = Image_Kind::kNotWindows;
  unsigned char dos[64] = {};
  if (!file.read(reinterpret_cast<char*>(dos), sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
    return image;
  file.seekg(static_cast<std::streamoff>(Little_Endian(dos + 0x3C, 4)));
  unsigned char pe[24] = {};
  if (!file.read(reinterpret_cast<char*>(pe), sizeof pe) || pe[0] != 'P' || pe[1] != 'E' ||
      pe[2] != 0 || pe[3] != 0)
    return image;
  image.machine = static_cast<std::uint16_t>(Little_Endian(pe + 4, 2));
  const std::uint32_t characteristics = Little_Endian(pe + 22, 2);
  if ((characteristics & IMAGE_FILE_DLL) == 0) {
    image.kind = Image_Kind::kProgram;
  } else {
    image.kind =
        image.machine == IMAGE_FILE_MACHINE_I386 ? Image_Kind::kI386Dll : Image_Kind::kOtherMachine;
  }
  return image;
}

std::string Machine_Name(std::uint16_t machine) {
  switch (machine) {
    case 0x8664:
      return "a 64-bit (x64) DLL";
    case 0xAA64:
      return "a 64-bit (ARM64) DLL";
    case 0x01C4:
      return "an ARM DLL";
    default: {
      char text[32];
      (void)snprintf(text, sizeof text, "a DLL for machine 0x%04x", machine);
      return text;
    }
  }
}

bool Exists(const std::string& path) {
  return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Is_Folder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Where the loader finds a DLL by name: beside nfcinit.exe, in the system
// folders, the current folder or on PATH; "" when it is nowhere.
std::string Search_Path(const char* name) {
  char path[MAX_PATH] = {};
  const DWORD length = SearchPathA(nullptr, name, nullptr, MAX_PATH, path, nullptr);
  return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

std::string Full_Path(const std::string& path) {
  std::string native = path;
  for (char& c : native)
    if (c == '/') c = '\\';
  char full[MAX_PATH] = {};
  const DWORD length = GetFullPathNameA(native.c_str(), MAX_PATH, full, nullptr);
  return length > 0 && length < MAX_PATH ? std::string(full, length) : native;
}

std::string Folder_Of(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Windows_Error(DWORD code) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' '))
    message.pop_back();
  return (message.empty() ? "Windows error" : message) + " (error " + std::to_string(code) + ")";
}

// The one line for a file that is there but is no 32-bit DLL.
std::string Not_Usable(const std::string& path, const Image& image, const char* what) {
  const std::string fix = std::string("; use the 32-bit ") + what;
  switch (image.kind) {
    case Image_Kind::kNotWindows:
      return path + " is not a DLL at all" + fix;
    case Image_Kind::kProgram:
      return path + " is a program, not a DLL" + fix;
    case Image_Kind::kOtherMachine:
      return path + " is " + Machine_Name(image.machine) + ", but nfcinit.exe is 32-bit" + fix;
    default:
      return path + (Is_Folder(path) ? " is a folder, not a DLL" : " cannot be read") + fix;
  }
}

constexpr char kAntSend[] = "?Ant_Send@@YGHHIPAEH@Z";
constexpr char kAntRecv[] = "?Ant_Recv@@YGHHIPAEH@Z";

std::string Without_Imports(const std::string& antenna_path) {
  return antenna_path + " does not export Ant_Send and Ant_Recv as nfcinit.dll imports them (" +
         kAntSend + ", " + kAntRecv + "); it is not the antenna interface nfcinit.dll needs";
}

// ANTINTERFACE.DLL as the loader looks for it on behalf of nfcinit.dll.
std::string Find_Antenna(const std::string& nfcinit_path) {
  const std::string beside = Folder_Of(nfcinit_path) + kAntennaDll;
  return Exists(beside) ? beside : Search_Path(kAntennaDll);
}

std::string Load_Failure(const std::string& path, bool named, DWORD error) {
  if (!Exists(path)) {
    if (named) return "--dll: " + path + " does not exist; give the path of nfcinit.dll";
    return "nfcinit.dll was not found beside nfcinit.exe, in the current folder or on PATH; put "
           "it beside nfcinit.exe, or name it with --dll PATH";
  }
  if (Is_Folder(path)) {
    if (named)
      return "--dll: " + path + " is a folder, not a DLL; give the path of nfcinit.dll itself";
    return path +
           " is a folder, not a DLL; move it away from there, or name nfcinit.dll with --dll PATH";
  }
  const Image nfcinit = Examine(path);
  if (nfcinit.kind != Image_Kind::kI386Dll) return Not_Usable(path, nfcinit, kNfcinitDll);

  const std::string antenna_path = Find_Antenna(path);
  if (antenna_path.empty())
    return path +
           " needs ANTINTERFACE.DLL, which was not found beside it, beside nfcinit.exe "
           "or on PATH; install the antenna interface that comes with the module (to try "
           "nfcinit without one, use the simulated one from devtools\\simulated-antenna)";
  const Image antenna = Examine(antenna_path);
  if (antenna.kind != Image_Kind::kI386Dll) return Not_Usable(antenna_path, antenna, kAntennaDll);
  if (error == ERROR_PROC_NOT_FOUND) return Without_Imports(antenna_path);
  return "cannot load " + path + " (with " + antenna_path + "): " + Windows_Error(error);
}

std::string Module_Path(HMODULE module) {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  return {path, length};
}

template <typename Function>
void Bind(Function* function, FARPROC address) {
  // Through the generic function pointer type, which any function pointer
  // converts to and back from.
  *function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

Nfcinit_Library Load_Nfcinit_Library(const std::string& dll_path) {
  const bool named = !dll_path.empty();
  const std::string path = named ? Full_Path(dll_path) : Search_Path(kNfcinitDll);
  // A named DLL finds its ANTINTERFACE.DLL beside itself first.
  HMODULE module = named ? LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                         : LoadLibraryA(kNfcinitDll);
  if (module == nullptr) throw Setup_Error(Load_Failure(path, named, GetLastError()));

  FARPROC addresses[6] = {};
  const Decorated_Export exports[] = {
      {"?Find_Target@@YGHHEEEEEEEEEPAE@Z", &addresses[0]},
      {"?DEP_REQ@@YGHHEEEEPAE@Z", &addresses[1]},
      {"?RLS_REQ@@YGHHEE@Z", &addresses[2]},
      {"?DSL_REQ@@YGHH@Z", &addresses[3]},
      {"?WUP_REQ@@YGHH@Z", &addresses[4]},
      {"?Target@@YGHHPAE@Z", &addresses[5]},
  };
  for (const Decorated_Export& entry : exports) {
    *entry.slot = GetProcAddress(module, entry.name);
    if (*entry.slot == nullptr) {
      const std::string loaded = Module_Path(module);
      FreeLibrary(module);
      const Image image = Examine(loaded);
      if (image.kind == Image_Kind::kProgram)
        throw Setup_Error(Not_Usable(loaded, image, kNfcinitDll));
      throw Setup_Error(loaded + " has no export " + entry.name +
                        ": it is not nfcinit.dll, or not one with all six operations; install "
                        "nfcinit.dll beside nfcinit.exe");
    }
  }
  // Windows refuses to load nfcinit.dll when ANTINTERFACE.DLL lacks one of
  // its imports; Wine loads it and stops the program at the first call.
  HMODULE antenna = GetModuleHandleA(kAntennaDll);
  if (antenna != nullptr && (GetProcAddress(antenna, kAntSend) == nullptr ||
                             GetProcAddress(antenna, kAntRecv) == nullptr)) {
    const std::string antenna_path = Module_Path(antenna);
    FreeLibrary(module);
    throw Setup_Error(Without_Imports(antenna_path));
  }
  Nfcinit_Library library;
  Bind(&library.find_target, addresses[0]);
  Bind(&library.dep_req, addresses[1]);
  Bind(&library.rls_req, addresses[2]);
  Bind(&library.dsl_req, addresses[3]);
  Bind(&library.wup_req, addresses[4]);
  Bind(&library.target, addresses[5]);
  // Only the simulated module has the trace hook.
  if (antenna != nullptr) Bind(&library.set_trace, GetProcAddress(antenna, "Sim_Set_Trace"));
  return library;
}

bool Loads_Dll() { return true; }
