// The simulated NFC module: takes one command frame, keeps the state of the
// field, and gives back its reply frame (length, echo, status, data).  No
// transfers, faults or settings here; see antenna.h for those.
#ifndef NFCINIT_SIM_SIMULATED_MODULE_H
#define NFCINIT_SIM_SIMULATED_MODULE_H

#include <cstddef>
#include <utility>
#include <vector>

#include "hex.h"
#include "target_state.h"

class Simulated_Module {
 public:
  // field: the identifiers of the targets in the field, in order.
  explicit Simulated_Module(std::vector<Bytes> field) : field_(std::move(field)) {}

  // The reply to frame.  Never fails: a frame that is malformed or makes no
  // sense in the current state gets a reply with a non-zero status.
  Bytes Answer(const Bytes& frame);

  Target_State State() const { return state_; }

 private:
  Bytes Find_Target(const Bytes& frame);
  Bytes Exchange_Data(const Bytes& frame);
  Bytes Deselect();
  Bytes Wake_Up();
  Bytes Release();
  Bytes Describe_Target() const;

  bool Holds_Target() const {
    return state_ != Target_State::kNotFound && state_ != Target_State::kReleased;
  }

  std::vector<Bytes> field_;
  Target_State state_ = Target_State::kNotFound;
  unsigned char echo_ = 0;    // code of the command being answered
  std::size_t position_ = 0;  // of the target in hand, in field_
  Bytes found_with_;          // Find_Target's six parameter bytes
  Bytes found_data_;          // and its data
};

#endif
