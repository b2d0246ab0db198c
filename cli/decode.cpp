// decode [--command|--reply] HEX...: the fields of one frame, as the trace
// shows them.
#include <iostream>

#include "commands.h"
#include "frame_decoder.h"
#include "json.h"
#include "subcommands.h"

// Every subcommand takes the host as it may change it; decode only reads it.
// cppcheck-suppress constParameter
Outcome Decode_Command(Host& host, const Words& words) {
  bool as_command = false;
  bool as_reply = false;
  Words hex = {words[0]};
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i] == "--command")
      as_command = true;
    else if (words[i] == "--reply")
      as_reply = true;
    else
      hex.push_back(words[i]);
  }
  if (as_command && as_reply) throw Usage_Error("decode: give --command or --reply, not both");
  // No words and words without bytes ("") alike.
  const Bytes frame = Parse_Data(hex, 1, kMaxFrame, "decode");
  if (frame.empty())
    throw Usage_Error(
        "decode: no frame given; write its bytes in hex, e.g. nfcinit decode 08 21 03 11 22 aa bb "
        "cc");
  const bool command = as_command || (!as_reply && Looks_Like_Command(frame));
  const std::vector<std::string> fields = command ? Describe_Command(frame) : Describe_Reply(frame);
  if (host.Options().json) {
    std::cout << Json_Decoded_Frame(command, frame, fields, host.Context()) << '\n';
    return Outcome::kSuccess;
  }
  std::cout << (command ? ">>> " : "<<< ") << Hex_Bytes(frame) << '\n';
  for (const std::string& line : fields) std::cout << "    " << line << '\n';
  return Outcome::kSuccess;
}
