#include "decoded_frames.h"

#include "frame_decoder.h"

namespace {

constexpr std::size_t kRemembered = 4096;

}  // namespace

const std::vector<std::string>& Decoded_Frames::Command(const Bytes& frame) {
  return Lines('c', frame);
}

const std::vector<std::string>& Decoded_Frames::Reply(const Bytes& reply, bool simulated) {
  return Lines(simulated ? 's' : 'r', reply);
}

const std::vector<std::string>& Decoded_Frames::Lines(char kind, const Bytes& frame) {
  std::string key(1, kind);
  key.append(frame.begin(), frame.end());
  const auto found = lines_.find(key);
  if (found != lines_.end()) return found->second;
  if (lines_.size() >= kRemembered) lines_.clear();
  return lines_[key] = kind == 'c' ? Describe_Command(frame) : Describe_Reply(frame, kind == 's');
}
