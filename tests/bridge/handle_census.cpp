// A child the bridge's test host starts with every inheritable handle of
// its own (bridge_host_mingw's "children" step), while nfcinit64.dll starts
// and stops its helper on another thread.  It looks through the handles it
// inherited for any of the bridge's channel: a section holding the
// channel's header, an event, or a handle of the host process (the host
// has no inheritable handle of these kinds of its own).
//
//   handle_census.exe HOST-ID
//
// Prints what it found ("section 0x1c4", "event 0x1c8", "host 0x1d0"), one
// line each, and exits with their count; 0 when it holds none of them.
#include <windows.h>
// (after windows.h)
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// Far past the handles a process this young has.
constexpr ULONG_PTR kLastValue = 0x1000;

// The type of the object, as Windows names it ("Event", "Section").
bool Type_Of(HANDLE handle, wchar_t* name, std::size_t size) {
  alignas(8) unsigned char buffer[1024];
  ULONG length = 0;
  if (!NT_SUCCESS(NtQueryObject(handle, ObjectTypeInformation, buffer, sizeof buffer, &length)))
    return false;
  const auto* type = reinterpret_cast<const PUBLIC_OBJECT_TYPE_INFORMATION*>(buffer);
  const std::size_t count =
      std::min<std::size_t>(type->TypeName.Length / sizeof(wchar_t), size - 1);
  std::wmemcpy(name, type->TypeName.Buffer, count);
  name[count] = L'\0';
  return true;
}

// Whether the section begins with the channel's magic number (channel.h).
bool Is_Channel(HANDLE section) {
  const void* view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, 4);
  if (view == nullptr) return false;
  unsigned magic = 0;
  std::memcpy(&magic, view, sizeof magic);
  UnmapViewOfFile(view);
  return magic == ('n' | 'f' << 8 | 'c' << 16 | 'B' << 24);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 100;
  const DWORD host = std::strtoul(argv[1], nullptr, 10);
  int found = 0;
  for (ULONG_PTR value = 4; value <= kLastValue; value += 4) {
    const auto handle = reinterpret_cast<HANDLE>(value);
    DWORD flags = 0;
    // What this process opened itself is not inheritable; what it
    // inherited still is.
    if (GetHandleInformation(handle, &flags) == 0 || (flags & HANDLE_FLAG_INHERIT) == 0) continue;
    wchar_t type[64];
    if (!Type_Of(handle, type, sizeof type / sizeof type[0])) continue;
    const char* kind = nullptr;
    if (std::wcscmp(type, L"Section") == 0)
      kind = Is_Channel(handle) ? "section" : nullptr;
    else if (std::wcscmp(type, L"Event") == 0)
      kind = "event";
    else if (std::wcscmp(type, L"Process") == 0)
      kind = GetProcessId(handle) == host ? "host" : nullptr;
    if (kind == nullptr) continue;
    std::printf("%s 0x%llx\n", kind, static_cast<unsigned long long>(value));
    ++found;
  }
  return found;
}
