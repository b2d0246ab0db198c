// The blocks of a pcapng capture, as Wireshark reads them: one section,
// its interfaces, and enhanced packet blocks with flags and comments.
// Little-endian, every block and option padded to 4 bytes.  Strings are
// UTF-8, as pcapng has them; one longer than an option holds (65535
// bytes) is cut, between two characters.
#ifndef NFCINIT_CLI_TRACE_PCAPNG_H
#define NFCINIT_CLI_TRACE_PCAPNG_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A user link type (LINKTYPE_USER0): captures of one's own frames, which
// no other dissector claims (docs/trace-format.md says why this one).
constexpr std::uint16_t kLinkTypeUser0 = 147;

// The direction bits of a packet's flags.
constexpr std::uint32_t kInbound = 1;
constexpr std::uint32_t kOutbound = 2;

struct Pcapng_Packet {
  std::uint32_t interface = 0;
  std::uint64_t micros = 0;  // since 1970-01-01T00:00:00Z
  std::uint32_t flags = 0;
  std::string data;
  std::uint32_t original_length = 0;  // at least data.size()
  std::vector<std::string> comments;
};

// Each function appends one block to blocks.
void Pcapng_Section(const std::string& application, std::string* blocks);
void Pcapng_Interface(std::uint16_t link_type, const std::string& name,
                      const std::string& description, const std::vector<std::string>& comments,
                      std::string* blocks);
void Pcapng_Packet_Block(const Pcapng_Packet& packet, std::string* blocks);

#endif
