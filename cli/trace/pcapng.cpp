#include "pcapng.h"

#include <algorithm>

#include "messages.h"

namespace {

enum : std::uint32_t {
  kSectionHeader = 0x0A0D0D0A,
  kInterfaceDescription = 1,
  kEnhancedPacket = 6,
};

// Option codes.
enum : std::uint16_t {
  kEndOfOptions = 0,
  kComment = 1,
  kApplication = 4,          // shb_userappl
  kName = 2,                 // if_name
  kDescription = 3,          // if_description
  kTimestampResolution = 9,  // if_tsresol
  kPacketFlags = 2,          // epb_flags
};

// Appended whole, not byte by byte: a capture of a long trace has millions.
void Put_16(std::uint16_t value, std::string* out) {
  const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
  out->append(bytes, 2);
}

void Put_32(std::uint32_t value, std::string* out) {
  const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                         static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
  out->append(bytes, 4);
}

void Pad(std::string* out) {
  while (out->size() % 4 != 0) out->push_back('\0');
}

void Option(std::uint16_t code, const std::string& value, std::string* out) {
  Put_16(code, out);
  Put_16(static_cast<std::uint16_t>(value.size()), out);
  out->append(value);
  Pad(out);
}

// Option values are at most 65535 bytes: a longer one is cut, between two
// characters, so that it stays UTF-8 and its length fits the option's.
std::string Fitting(const std::string& text) {
  return text.size() <= 0xFFFF ? text : text.substr(0, Utf8_Cut_Point(text, 0xFFFF));
}

// Starts a block: type and a total length, filled in by End_Block.
std::size_t Begin_Block(std::uint32_t type, std::string* out) {
  const std::size_t start = out->size();
  Put_32(type, out);
  Put_32(0, out);
  return start;
}

void End_Block(std::size_t start, std::string* out) {
  Option(kEndOfOptions, "", out);
  const auto total = static_cast<std::uint32_t>(out->size() - start + 4);
  Put_32(total, out);
  for (std::size_t i = 0; i < 4; ++i) (*out)[start + 4 + i] = (*out)[out->size() - 4 + i];
}

}  // namespace

void Pcapng_Section(const std::string& application, std::string* blocks) {
  const std::size_t start = Begin_Block(kSectionHeader, blocks);
  Put_32(0x1A2B3C4D, blocks);  // byte-order magic
  Put_16(1, blocks);           // version 1.0
  Put_16(0, blocks);
  Put_32(0xFFFFFFFF, blocks);  // section length: not given
  Put_32(0xFFFFFFFF, blocks);
  Option(kApplication, Fitting(application), blocks);
  End_Block(start, blocks);
}

void Pcapng_Interface(std::uint16_t link_type, const std::string& name,
                      const std::string& description, const std::vector<std::string>& comments,
                      std::string* blocks) {
  const std::size_t start = Begin_Block(kInterfaceDescription, blocks);
  Put_16(link_type, blocks);
  Put_16(0, blocks);
  Put_32(0, blocks);  // no snapshot length
  Option(kName, Fitting(name), blocks);
  Option(kDescription, Fitting(description), blocks);
  Option(kTimestampResolution, std::string(1, '\6'), blocks);  // microseconds
  for (const std::string& comment : comments) Option(kComment, Fitting(comment), blocks);
  End_Block(start, blocks);
}

void Pcapng_Packet_Block(const Pcapng_Packet& packet, std::string* blocks) {
  const std::size_t start = Begin_Block(kEnhancedPacket, blocks);
  Put_32(packet.interface, blocks);
  Put_32(static_cast<std::uint32_t>(packet.micros >> 32), blocks);
  Put_32(static_cast<std::uint32_t>(packet.micros & 0xFFFFFFFF), blocks);
  Put_32(static_cast<std::uint32_t>(packet.data.size()), blocks);
  Put_32(std::max<std::uint32_t>(packet.original_length,
                                 static_cast<std::uint32_t>(packet.data.size())),
         blocks);
  blocks->append(packet.data);
  Pad(blocks);
  Put_16(kPacketFlags, blocks);
  Put_16(4, blocks);
  Put_32(packet.flags, blocks);
  for (const std::string& comment : packet.comments) Option(kComment, Fitting(comment), blocks);
  End_Block(start, blocks);
}
