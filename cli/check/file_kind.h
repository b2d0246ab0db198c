// Whether a path names nothing, a folder or something else, from the C
// runtime's stat: std::filesystem would make the static nfcinit.exe much
// larger for this alone (docs/performance.md, "Other figures behind the
// code").  On Windows the 64-bit form, which a file of 2 GiB or more does
// not make fail.
#ifndef NFCINIT_CLI_CHECK_FILE_KIND_H
#define NFCINIT_CLI_CHECK_FILE_KIND_H

#include <sys/stat.h>

#include <string>

enum class File_Kind { kNothing, kFolder, kOther };

inline File_Kind Kind_Of_File(const std::string& path) {
#ifdef _WIN32
  struct _stat64 status {};
  if (_stat64(path.c_str(), &status) != 0) return File_Kind::kNothing;
#else
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return File_Kind::kNothing;
#endif
  return (status.st_mode & S_IFMT) == S_IFDIR ? File_Kind::kFolder : File_Kind::kOther;
}

#endif
