#include "pe_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "file_kind.h"

namespace {

constexpr std::uint16_t kDllFlag = 0x2000;  // IMAGE_FILE_DLL
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint32_t kMaxSections = 96;  // what a loader accepts
constexpr std::size_t kMaxNameLength = 512;

// Reads pieces of the file at given offsets; every read past its end fails.
class Reader {
 public:
  explicit Reader(const std::string& path) : file_(path, std::ios::binary) {
    if (!file_) return;
    file_.seekg(0, std::ios::end);
    const std::streamoff end = file_.tellg();
    size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  }

  bool Opened() const { return static_cast<bool>(file_); }

  bool Read(std::uint64_t offset, void* bytes, std::size_t count) {
    if (offset > size_ || count > size_ - offset) return false;
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(static_cast<char*>(bytes), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(file_.gcount()) == count;
  }

  bool U16(std::uint64_t offset, std::uint16_t* value) {
    unsigned char bytes[2];
    if (!Read(offset, bytes, sizeof bytes)) return false;
    *value = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    return true;
  }

  bool U32(std::uint64_t offset, std::uint32_t* value) {
    unsigned char bytes[4];
    if (!Read(offset, bytes, sizeof bytes)) return false;
    *value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
             static_cast<std::uint32_t>(bytes[2]) << 16 |
             static_cast<std::uint32_t>(bytes[3]) << 24;
    return true;
  }

  // A NUL-terminated name of at most kMaxNameLength bytes.
  bool Name(std::uint64_t offset, std::string* name) {
    if (offset >= size_) return false;
    char bytes[kMaxNameLength + 1];
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof bytes, size_ - offset));
    if (!Read(offset, bytes, count)) return false;
    const char* end = std::find(bytes, bytes + count, '\0');
    if (end == bytes + count) return false;
    name->assign(bytes, static_cast<std::size_t>(end - bytes));
    return true;
  }

 private:
  std::ifstream file_;
  std::uint64_t size_ = 0;
};

struct Section {
  std::uint32_t address = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t raw_offset = 0;
};

// Where in the file the image's address rva lies; false when it lies in no
// section's bytes.
bool File_Offset(const std::vector<Section>& sections, std::uint32_t rva, std::uint64_t* offset) {
  const auto holding =
      std::find_if(sections.begin(), sections.end(), [rva](const Section& section) {
        return rva >= section.address && rva - section.address < section.raw_size;
      });
  if (holding == sections.end()) return false;
  *offset = static_cast<std::uint64_t>(holding->raw_offset) + (rva - holding->address);
  return true;
}

// The export table of a PE image whose headers have been read.
bool Read_Exports(Reader& reader, const std::vector<Section>& sections, std::uint32_t directory,
                  std::vector<Pe_Export>* exports) {
  std::uint64_t at = 0;
  std::uint32_t base = 0;
  std::uint32_t function_count = 0;
  std::uint32_t name_count = 0;
  std::uint32_t functions = 0;
  std::uint32_t names = 0;
  std::uint32_t name_ordinals = 0;
  if (!File_Offset(sections, directory, &at) || !reader.U32(at + 16, &base) ||
      !reader.U32(at + 20, &function_count) || !reader.U32(at + 24, &name_count) ||
      !reader.U32(at + 28, &functions) || !reader.U32(at + 32, &names) ||
      !reader.U32(at + 36, &name_ordinals))
    return false;
  const std::uint32_t read_functions =
      std::min<std::uint32_t>(function_count, static_cast<std::uint32_t>(kMaxExportsRead));
  std::vector<Pe_Export> table(read_functions);
  std::uint64_t functions_at = 0;
  if (read_functions > 0 && !File_Offset(sections, functions, &functions_at)) return false;
  for (std::uint32_t i = 0; i < read_functions; ++i) {
    table[i].ordinal = base + i;
    if (!reader.U32(functions_at + 4ULL * i, &table[i].address)) return false;
  }
  const std::uint32_t read_names =
      std::min<std::uint32_t>(name_count, static_cast<std::uint32_t>(kMaxExportsRead));
  std::uint64_t names_at = 0;
  std::uint64_t ordinals_at = 0;
  if (read_names > 0 && (!File_Offset(sections, names, &names_at) ||
                         !File_Offset(sections, name_ordinals, &ordinals_at)))
    return false;
  for (std::uint32_t i = 0; i < read_names; ++i) {
    std::uint32_t name_address = 0;
    std::uint16_t index = 0;
    std::uint64_t name_at = 0;
    if (!reader.U32(names_at + 4ULL * i, &name_address) ||
        !reader.U16(ordinals_at + 2ULL * i, &index))
      return false;
    if (index >= table.size()) continue;
    if (!File_Offset(sections, name_address, &name_at) || !reader.Name(name_at, &table[index].name))
      return false;
  }
  for (Pe_Export& entry : table)
    if (entry.address != 0) exports->push_back(std::move(entry));
  return true;
}

}  // namespace

Pe_File Read_Pe_File(const std::string& path) {
  Pe_File file;
  switch (Kind_Of_File(path)) {
    case File_Kind::kNothing:
      return file;
    case File_Kind::kFolder:
      file.kind = Pe_Kind::kFolder;
      return file;
    case File_Kind::kOther:
      break;
  }
  Reader reader(path);
  if (!reader.Opened()) {
    file.kind = Pe_Kind::kUnreadable;
    return file;
  }
  file.kind = Pe_Kind::kNotWindows;
  char mz[2] = {};
  std::uint32_t pe = 0;
  char signature[4] = {};
  if (!reader.Read(0, mz, sizeof mz) || mz[0] != 'M' || mz[1] != 'Z' || !reader.U32(0x3C, &pe) ||
      !reader.Read(pe, signature, sizeof signature) || signature[0] != 'P' || signature[1] != 'E' ||
      signature[2] != '\0' || signature[3] != '\0')
    return file;
  std::uint16_t section_count = 0;
  std::uint16_t optional_size = 0;
  std::uint16_t characteristics = 0;
  std::uint16_t magic = 0;
  const std::uint64_t header = pe + 4ULL;
  const std::uint64_t optional = header + 20;
  if (!reader.U16(header, &file.machine) || !reader.U16(header + 2, &section_count) ||
      !reader.U16(header + 16, &optional_size) || !reader.U16(header + 18, &characteristics))
    return file;
  file.kind = (characteristics & kDllFlag) != 0 ? Pe_Kind::kDll : Pe_Kind::kProgram;
  if (!reader.U16(optional, &magic) || (magic != kPe32Magic && magic != kPe32PlusMagic)) {
    file.exports_damaged = true;
    return file;
  }
  file.pe32_plus = magic == kPe32PlusMagic;
  // The data directories follow the fields before them: 96 bytes of them in
  // PE32, 112 in PE32+ (whose addresses are 64-bit).
  const std::uint64_t directory_count_at = optional + (file.pe32_plus ? 108 : 92);
  std::uint32_t directory_count = 0;
  std::uint32_t export_directory = 0;
  if (!reader.U32(directory_count_at, &directory_count)) {
    file.exports_damaged = true;
    return file;
  }
  if (directory_count == 0 || !reader.U32(directory_count_at + 4, &export_directory) ||
      export_directory == 0)
    return file;  // no export table
  std::vector<Section> sections;
  const std::uint64_t sections_at = optional + optional_size;
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(section_count, kMaxSections); ++i) {
    Section section;
    const std::uint64_t at = sections_at + 40ULL * i;
    if (!reader.U32(at + 12, &section.address) || !reader.U32(at + 16, &section.raw_size) ||
        !reader.U32(at + 20, &section.raw_offset)) {
      file.exports_damaged = true;
      return file;
    }
    sections.push_back(section);
  }
  if (!Read_Exports(reader, sections, export_directory, &file.exports)) {
    file.exports.clear();
    file.exports_damaged = true;
  }
  return file;
}

namespace {

// "a 32-bit (x86) DLL", "an ARM program": noun for that machine.
std::string Image_Text(std::uint16_t machine, const char* noun) {
  switch (machine) {
    case kMachineI386:
      return std::string("a 32-bit (x86) ") + noun;
    case kMachineAmd64:
      return std::string("a 64-bit (x64) ") + noun;
    case kMachineArm64:
      return std::string("a 64-bit (ARM64) ") + noun;
    case 0x01C4:
      return std::string("an ARM ") + noun;
    default: {
      char text[32];
      (void)std::snprintf(text, sizeof text, " for machine 0x%04x", machine);
      return std::string("a ") + noun + text;
    }
  }
}

}  // namespace

std::string Dll_Text(std::uint16_t machine) { return Image_Text(machine, "DLL"); }

std::string Program_Text(std::uint16_t machine) { return Image_Text(machine, "program"); }

const Pe_Export* Find_Export(const Pe_File& file, const std::string& name) {
  for (const Pe_Export& entry : file.exports)
    if (entry.name == name) return &entry;
  return nullptr;
}
