// cli/check/pe_file.cpp, which nfcinit check points at whatever file stands where
// a DLL should: small images built here byte by byte, whole and damaged.
// Each must be told for what it is, and a damaged table must be named
// damaged, never read past the file or believed.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "check/pe_file.h"

namespace {

struct Export_Row {
  std::string name;  // "" for an export by ordinal alone
  std::uint32_t address;
};

// A PE image of one section, .edata at RVA 0x1000 and file offset 0x200,
// holding the export table (ordinal base 1):
//   0x000  "MZ", e_lfanew 0x40 at 0x3C
//   0x040  "PE\0\0", the file header, the optional header (PE32 or PE32+,
//          16 data directories, the first the export table's), the section
//   0x200  the export directory, the function addresses, the name
//          addresses, the name ordinals, the names
class Image {
 public:
  enum : std::uint32_t { kSection = 0x1000, kRaw = 0x200 };

  Image(std::uint16_t machine, bool dll, bool pe32_plus, const std::vector<Export_Row>& exports)
      : bytes_(kRaw, 0) {
    Put(0, 'M');
    Put(1, 'Z');
    U32(0x3C, 0x40);
    Put(0x40, 'P');
    Put(0x41, 'E');
    U16(0x44, machine);
    U16(0x46, 1);  // one section
    const std::uint16_t optional_size = pe32_plus ? 240 : 224;
    U16(0x54, optional_size);
    U16(0x56, static_cast<std::uint16_t>(dll ? 0x2102 : 0x0102));
    const std::uint32_t optional = 0x58;
    U16(optional, static_cast<std::uint16_t>(pe32_plus ? 0x20B : 0x10B));
    const std::uint32_t directories = optional + (pe32_plus ? 108 : 92);
    U32(directories, 16);
    // The export table, laid out after its 40-byte directory.
    std::vector<std::uint8_t> table(40, 0);
    const auto at = [&](std::size_t offset) {
      return kSection + static_cast<std::uint32_t>(offset);
    };
    const std::uint32_t functions = at(table.size());
    table.resize(table.size() + 4 * exports.size());
    std::vector<std::size_t> named;
    for (std::size_t i = 0; i < exports.size(); ++i)
      if (!exports[i].name.empty()) named.push_back(i);
    const std::uint32_t names = at(table.size());
    table.resize(table.size() + 4 * named.size());
    const std::uint32_t ordinals = at(table.size());
    table.resize(table.size() + 2 * named.size());
    for (std::size_t i = 0; i < exports.size(); ++i)
      Put32(&table, functions - kSection + 4 * i, exports[i].address);
    for (std::size_t n = 0; n < named.size(); ++n) {
      Put32(&table, names - kSection + 4 * n, at(table.size()));
      table[ordinals - kSection + 2 * n] = static_cast<std::uint8_t>(named[n]);
      const std::string& name = exports[named[n]].name;
      table.insert(table.end(), name.begin(), name.end());
      table.push_back(0);
    }
    Put32(&table, 16, 1);  // ordinal base
    Put32(&table, 20, static_cast<std::uint32_t>(exports.size()));
    Put32(&table, 24, static_cast<std::uint32_t>(named.size()));
    Put32(&table, 28, functions);
    Put32(&table, 32, names);
    Put32(&table, 36, ordinals);
    U32(directories + 4, kSection);
    U32(directories + 8, static_cast<std::uint32_t>(table.size()));
    const std::uint32_t section = optional + optional_size;
    U32(section + 8, static_cast<std::uint32_t>(table.size()));   // VirtualSize
    U32(section + 12, kSection);                                  // VirtualAddress
    U32(section + 16, static_cast<std::uint32_t>(table.size()));  // SizeOfRawData
    U32(section + 20, kRaw);                                      // PointerToRawData
    bytes_.insert(bytes_.end(), table.begin(), table.end());
    directories_ = directories;
  }

  void U16(std::size_t offset, std::uint16_t value) {
    Put(offset, static_cast<std::uint8_t>(value));
    Put(offset + 1, static_cast<std::uint8_t>(value >> 8));
  }
  void U32(std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) Put(offset + i, static_cast<std::uint8_t>(value >> (8 * i)));
  }
  void Cut(std::size_t size) { bytes_.resize(size); }
  // Where the export directory's entry of the data directories is.
  std::size_t Export_Entry() const { return directories_ + 4; }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  void Put(std::size_t offset, std::uint8_t value) {
    if (offset >= bytes_.size()) bytes_.resize(offset + 1, 0);
    bytes_[offset] = value;
  }
  static void Put32(std::vector<std::uint8_t>* table, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) (*table)[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }

  std::vector<std::uint8_t> bytes_;
  std::size_t directories_ = 0;
};

const std::vector<Export_Row> kTwoNamesAndAnOrdinal = {
    {"?Ant_Send@@YGHHIPAEH@Z", 0x2000}, {"", 0x2010}, {"Sim_Set_Trace", 0x2020}};

std::string Written(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = testing::TempDir() + "pe_file_test_" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

struct Kind_Case {
  const char* name;
  std::vector<std::uint8_t> bytes;
  Pe_Kind kind;
  std::uint16_t machine;
};

class PeKind : public testing::TestWithParam<Kind_Case> {};

TEST_P(PeKind, IsToldForWhatItIs) {
  const Kind_Case& c = GetParam();
  const Pe_File file = Read_Pe_File(Written(c.name, c.bytes));
  EXPECT_EQ(file.kind, c.kind);
  EXPECT_EQ(file.machine, c.machine);
}

Image With_Lfanew(std::uint32_t offset) {
  Image image(kMachineI386, true, false, {});
  image.U32(0x3C, offset);
  return image;
}

INSTANTIATE_TEST_SUITE_P(
    Files, PeKind,
    testing::ValuesIn(std::vector<Kind_Case>{
        {"Text", Text("Not a DLL: just a text file.\n"), Pe_Kind::kNotWindows, 0},
        {"Empty", {}, Pe_Kind::kNotWindows, 0},
        {"MzAlone", Text("MZ"), Pe_Kind::kNotWindows, 0},
        {"PeHeaderPastTheEnd", With_Lfanew(0xFFFFFFF0).Bytes(), Pe_Kind::kNotWindows, 0},
        {"NoPeSignature", With_Lfanew(0x10).Bytes(), Pe_Kind::kNotWindows, 0},
        {"Program", Image(kMachineI386, false, false, {}).Bytes(), Pe_Kind::kProgram, kMachineI386},
        {"X64Dll", Image(kMachineAmd64, true, true, {}).Bytes(), Pe_Kind::kDll, kMachineAmd64},
        {"I386Dll", Image(kMachineI386, true, false, {}).Bytes(), Pe_Kind::kDll, kMachineI386},
    }),
    [](const testing::TestParamInfo<Kind_Case>& info) { return std::string(info.param.name); });

TEST(PeFile, AFolderAndNothingAreToldApart) {
  EXPECT_EQ(Read_Pe_File(testing::TempDir()).kind, Pe_Kind::kFolder);
  EXPECT_EQ(Read_Pe_File(testing::TempDir() + "pe_file_test_nothing_here").kind, Pe_Kind::kMissing);
}

TEST(PeFile, ReadsEachExportWithItsOrdinalAndAddress) {
  for (const bool pe32_plus : {false, true}) {
    const Image image(pe32_plus ? kMachineAmd64 : kMachineI386, true, pe32_plus,
                      kTwoNamesAndAnOrdinal);
    const Pe_File file = Read_Pe_File(Written("exports", image.Bytes()));
    EXPECT_EQ(file.pe32_plus, pe32_plus);
    EXPECT_FALSE(file.exports_damaged);
    ASSERT_EQ(file.exports.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(file.exports[i].name, kTwoNamesAndAnOrdinal[i].name) << i;
      EXPECT_EQ(file.exports[i].ordinal, i + 1) << i;
      EXPECT_EQ(file.exports[i].address, kTwoNamesAndAnOrdinal[i].address) << i;
    }
    ASSERT_NE(Find_Export(file, "Sim_Set_Trace"), nullptr);
    EXPECT_EQ(Find_Export(file, "Sim_Set_Trace")->ordinal, 3u);
    EXPECT_EQ(Find_Export(file, "?Ant_Recv@@YGHHIPAEH@Z"), nullptr);
  }
}

// Damage that points the reader outside the file or the section: it must
// say so, and keep none of what it read.
struct Damage_Case {
  const char* name;
  void (*damage)(Image*);
};

class PeDamage : public testing::TestWithParam<Damage_Case> {};

TEST_P(PeDamage, IsNamedDamagedAndBelievedNot) {
  Image image(kMachineI386, true, false, kTwoNamesAndAnOrdinal);
  GetParam().damage(&image);
  const Pe_File file = Read_Pe_File(Written(GetParam().name, image.Bytes()));
  EXPECT_EQ(file.kind, Pe_Kind::kDll);
  EXPECT_TRUE(file.exports_damaged);
  EXPECT_TRUE(file.exports.empty());
}

INSTANTIATE_TEST_SUITE_P(
    ExportTables, PeDamage,
    testing::ValuesIn(std::vector<Damage_Case>{
        // The directory at an address no section holds.
        {"DirectoryOutsideEverySection",
         [](Image* image) { image->U32(image->Export_Entry(), 0x9000); }},
        // The table cut short: the last name's bytes are gone.
        {"TableCutShort", [](Image* image) { image->Cut(image->Bytes().size() - 4); }},
        // A name's address beyond the section.
        {"NameOutsideTheSection",
         [](Image* image) { image->U32(Image::kRaw + 40 + 12, 0x7FFF0000); }},
        // Four billion functions claimed in a table of three: read up to the
        // file's end, never allocated or believed.
        {"CountsBeyondTheFile", [](Image* image) { image->U32(Image::kRaw + 20, 0xFFFFFFFF); }},
        // The optional header of neither kind.
        {"UnknownOptionalHeader", [](Image* image) { image->U16(0x58, 0x0107); }},
    }),
    [](const testing::TestParamInfo<Damage_Case>& info) { return std::string(info.param.name); });

TEST(PeFile, ALongNameIsNotReadWithoutEnd) {
  Image image(kMachineI386, true, false, {{std::string(600, 'n'), 0x2000}});
  const Pe_File file = Read_Pe_File(Written("long_name", image.Bytes()));
  EXPECT_TRUE(file.exports_damaged);
}

}  // namespace
