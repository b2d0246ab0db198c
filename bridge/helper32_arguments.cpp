#include "helper32_arguments.h"

namespace nfcinit_bridge {
namespace {

// Handles of a table are positive as 32-bit numbers; the pseudo handles
// (-1 the current process, -2 its thread, ...) are not.
constexpr unsigned kLargestHandle = 0x7FFFFFFF;

bool Is_Space(wchar_t c) { return c == L' ' || c == L'\t'; }

// The program's name, as Windows' own parser reads it: up to the closing
// quote when quoted, else up to the first space.
const wchar_t* Skip_Program(const wchar_t* at) {
  if (*at == L'"') {
    for (++at; *at != L'"'; ++at)
      if (*at == 0) return nullptr;
    return at + 1;
  }
  while (*at != 0 && !Is_Space(*at)) ++at;
  return at;
}

// One number after at least one space; at is moved past it.
bool Read_Number(const wchar_t** at, unsigned* value) {
  const wchar_t* next = *at;
  if (!Is_Space(*next)) return false;
  while (Is_Space(*next)) ++next;
  unsigned long long number = 0;
  const wchar_t* digits = next;
  while (*next >= L'0' && *next <= L'9') {
    number = number * 10 + static_cast<unsigned>(*next - L'0');
    if (number > 0xFFFFFFFFULL) return false;
    ++next;
  }
  if (next == digits || number == 0) return false;
  *value = static_cast<unsigned>(number);
  *at = next;
  return true;
}

}  // namespace

bool Read_Handed_Handles(const wchar_t* command_line, Handed_Handles* handed) {
  if (command_line == nullptr) return false;
  const wchar_t* at = Skip_Program(command_line);
  if (at == nullptr) return false;
  unsigned values[4];
  for (unsigned& value : values)
    if (!Read_Number(&at, &value)) return false;
  while (Is_Space(*at)) ++at;
  if (*at != 0) return false;
  // The handles: no pseudo handle, and each a different one.
  for (int i = 1; i < 4; ++i) {
    if (values[i] > kLargestHandle) return false;
    for (int j = i + 1; j < 4; ++j)
      if (values[i] == values[j]) return false;
  }
  *handed = {values[0], values[1], values[2], values[3]};
  return true;
}

}  // namespace nfcinit_bridge
