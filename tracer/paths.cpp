#include "paths.h"

namespace {

// Calls fill(buffer, room) with more room until what it writes fits:
// fill returns the length written, or the room it needs (0: failed).
template <typename Fill>
std::wstring Grown(Fill fill) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD room = static_cast<DWORD>(text.size());
    const DWORD length = fill(text.data(), room);
    if (length == 0) return {};
    if (length < room) {
      text.resize(length);
      return text;
    }
    // Needs length characters and its terminator; a path has at most 32767.
    if (room >= 32768) return {};
    text.assign(length > room ? length + 1 : 2 * room, L'\0');
  }
}

}  // namespace

std::wstring Environment_Variable(const char* name) {
  const std::wstring wide_name = Wide(name);
  return Grown([&wide_name](wchar_t* buffer, DWORD room) {
    return GetEnvironmentVariableW(wide_name.c_str(), buffer, room);
  });
}

std::wstring Module_Path(HMODULE module) {
  // GetModuleFileNameW says neither how much room it needs nor, on every
  // system, that it cut: a result that fills the room is taken as cut.
  return Grown([module](wchar_t* buffer, DWORD room) {
    const DWORD length = GetModuleFileNameW(module, buffer, room);
    return length >= room - 1 ? room : length;
  });
}

std::wstring Temporary_Folder() {
  return Grown([](wchar_t* buffer, DWORD room) { return GetTempPathW(room, buffer); });
}

std::wstring Full_Path(const std::wstring& path) {
  const std::wstring full = Grown([&path](wchar_t* buffer, DWORD room) {
    return GetFullPathNameW(path.c_str(), room, buffer, nullptr);
  });
  return full.empty() ? path : full;
}

std::wstring Path_For_Windows(const std::wstring& full) {
  if (full.size() < MAX_PATH || full.compare(0, 4, L"\\\\?\\") == 0) return full;
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring Folder_Of(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::string Ansi(const std::wstring& text) {
  if (text.empty()) return {};
  const int wide_length = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_ACP, 0, text.data(), wide_length, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0)
    WideCharToMultiByte(CP_ACP, 0, text.data(), wide_length, ansi.data(), length, nullptr, nullptr);
  return ansi;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int ansi_length = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), ansi_length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), ansi_length, wide.data(), length);
  return wide;
}
