// nfcinit.dll's version resource, read back the way Explorer and installers
// read it (GetFileVersionInfoA, VerQueryValueA): the fixed numbers and every
// string field.  The version expected is include/nfcinit.h's, the one the
// build writes into the resource.
//   version_info [PATH]   PATH defaults to nfcinit.dll beside the program
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "nfcinit.h"
#include "wine_ok.h"

namespace {

// One expected string of the resource; line is its own row in the table below, so that a failure
// names the row and not the loop that checks it.
struct String_Field {
  int line;
  const char* name;
  const char* value;
};

const String_Field kStringFields[] = {
    {__LINE__, "FileDescription",
     "nfcinit: drives an NFC initiator module through ANTINTERFACE.DLL"},
    {__LINE__, "FileVersion", NFCINIT_VERSION_STRING},
    {__LINE__, "ProductVersion", NFCINIT_VERSION_STRING},
    {__LINE__, "ProductName", "nfcinit"},
    {__LINE__, "InternalName", "nfcinit"},
    {__LINE__, "OriginalFilename", "nfcinit.dll"},
    {__LINE__, "LegalCopyright", "Copyright (c) 2026 The nfcinit authors"},
};

// Packed as the fixed block holds it, two 16-bit numbers to a DWORD: version 1.2.3 would give
// 0x00010002 here and 0x00030000 below. The low word of the second stays 0, the fourth number that
// the messages print as ".0".
const DWORD kVersionHigh = (NFCINIT_VERSION_MAJOR << 16) | NFCINIT_VERSION_MINOR;
const DWORD kVersionLow = NFCINIT_VERSION_PATCH << 16;

void Check_Fixed(const void* info) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root block. The pointer returned leads into info itself, so it is good only while the
  // caller's buffer lives and is not freed here.
  const bool found = VerQueryValueA(info, "\\", reinterpret_cast<void**>(&fixed), &length);
  ok(found && fixed && length >= sizeof *fixed, "no VS_FIXEDFILEINFO (length %u)", length);
  if (!found || !fixed) return;
  ok(fixed->dwSignature == 0xFEEF04BD, "signature %08lx", fixed->dwSignature);
  ok(fixed->dwFileVersionMS == kVersionHigh && fixed->dwFileVersionLS == kVersionLow,
     "FILEVERSION %lu.%lu.%lu.%lu, not %s.0", fixed->dwFileVersionMS >> 16,
     fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xFFFF,
     NFCINIT_VERSION_STRING);
  ok(fixed->dwProductVersionMS == kVersionHigh && fixed->dwProductVersionLS == kVersionLow,
     "PRODUCTVERSION %08lx %08lx, not %s.0", fixed->dwProductVersionMS, fixed->dwProductVersionLS,
     NFCINIT_VERSION_STRING);
  ok(fixed->dwFileType == VFT_DLL, "file type %lu, not a DLL", fixed->dwFileType);
  ok(fixed->dwFileOS == VOS_NT_WINDOWS32, "file OS %08lx, not 32-bit Windows", fixed->dwFileOS);
  // Only the bits that the mask declares valid count; a flag outside it says nothing.
  ok((fixed->dwFileFlags & fixed->dwFileFlagsMask) == 0,
     "flags %08lx: a release is neither debug, pre-release nor patched", fixed->dwFileFlags);
}

// The strings sit in the block of the one translation, US English UTF-16.
void Check_Strings(const void* info) {
  WORD* translation = nullptr;
  UINT length = 0;
  const bool found = VerQueryValueA(info, "\\VarFileInfo\\Translation",
                                    reinterpret_cast<void**>(&translation), &length);
  // A translation is two WORDs, language then code page, so 4 bytes mean exactly one; a second
  // would make it 8.
  ok(found && translation && length == 4, "one translation expected (%u bytes)", length);
  if (!found || !translation || length < 4) return;
  ok(translation[0] == 0x0409 && translation[1] == 1200, "translation %04x %u, not 0409 1200",
     translation[0], translation[1]);
  for (const String_Field& field : kStringFields) {
    char path[96];
    // The table's name is the language and code page in hex: 0x0409 and 1200 (0x04b0) give
    // \StringFileInfo\040904b0\FileVersion. It is built from what the file declares, so the
    // strings are looked up where a reader following the translation would look. The longest name
    // here makes 41 characters, well within path.
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation[0],
                  translation[1], field.name);
    char* value = nullptr;
    UINT characters = 0;
    const bool present = VerQueryValueA(info, path, reinterpret_cast<void**>(&value), &characters);
    // A missing string fails before strcmp could touch a null value, and the loop goes on, so one
    // run reports every field that differs.
    ok_at(__FILE__, field.line, present && value && std::strcmp(value, field.value) == 0,
          "%s is \"%s\", not \"%s\"", field.name, present && value ? value : "(missing)",
          field.value);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "nfcinit.dll";
  set_context(path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  ok(size > 0, "%s has no version resource (error %lu)", path, GetLastError());
  // Without a size there is no block to read; the failure just counted makes the exit code 1.
  if (size == 0) return finish_checks();
  std::vector<char> info(size);
  const bool read = GetFileVersionInfoA(path, 0, size, info.data());
  ok(read, "GetFileVersionInfoA(%s) failed (error %lu)", path, GetLastError());
  if (read) {
    Check_Fixed(info.data());
    Check_Strings(info.data());
  }
  return finish_checks();
}
