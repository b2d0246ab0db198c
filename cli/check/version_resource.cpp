#include "version_resource.h"

#include <windows.h>

namespace {

// The string value name of the block of language and code page given.
std::string String_Value(void* data, const std::string& block, const char* name) {
  char* value = nullptr;
  UINT length = 0;
  const std::string key = "\\StringFileInfo\\" + block + "\\" + name;
  if (VerQueryValueA(data, key.c_str(), reinterpret_cast<void**>(&value), &length) == 0 ||
      value == nullptr || length == 0)
    return "";
  std::string text(value, length);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace

Version_Resource Read_Version_Resource(const std::string& path) {
  Version_Resource resource;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return resource;
  std::string data(size, '\0');
  if (GetFileVersionInfoA(path.c_str(), 0, size, data.data()) == 0) return resource;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) == 0 ||
      info == nullptr || length < sizeof *info)
    return resource;
  resource.present = true;
  resource.file_version = std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
                          std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
                          std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
                          std::to_string(LOWORD(info->dwFileVersionLS));
  // Each translation is a language and a code page, 16 bits each; the
  // strings of the first lie in the block named by both in hex, "040904b0".
  WORD* translations = nullptr;
  if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                     reinterpret_cast<void**>(&translations), &length) == 0 ||
      translations == nullptr || length < 2 * sizeof(WORD))
    return resource;
  char block[9];
  (void)wsprintfA(block, "%04x%04x", translations[0], translations[1]);
  resource.description = String_Value(data.data(), block, "FileDescription");
  resource.internal_name = String_Value(data.data(), block, "InternalName");
  resource.company = String_Value(data.data(), block, "CompanyName");
  return resource;
}
