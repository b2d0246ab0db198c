// What a file's version resource says (Windows only): read with
// GetFileVersionInfoA, which maps the file as data and runs none of it, so
// any file may be asked, a 64-bit DLL or one that would not load.
#ifndef NFCINIT_CLI_CHECK_VERSION_RESOURCE_H
#define NFCINIT_CLI_CHECK_VERSION_RESOURCE_H

#include <string>

struct Version_Resource {
  bool present = false;
  std::string file_version;  // "1.0.0.0", from the fixed part
  // From its first language's strings; "" where it has none.
  std::string description;    // FileDescription
  std::string internal_name;  // InternalName
  std::string company;        // CompanyName
};

Version_Resource Read_Version_Resource(const std::string& path);

#endif
