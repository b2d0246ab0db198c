/*
 * Holds the bare side of the comparison and the buffers both sides share. Set_Up must run before
 * Baseline: it leaves the finished frame, its length and the number of bytes to copy out in
 * statics, and sets the antenna's reply length to match. Baseline then only copies, sends,
 * receives and copies out.
 */
#include "workload.h"

#include <cstring>

#include "antinterface.h"

const char* const kOperationNames[kOperations] = {"Find_Target", "DEP_REQ", "RLS_REQ",
                                                  "DSL_REQ",     "WUP_REQ", "Target"};

unsigned char caller_data[255];
unsigned char caller_out[255];

namespace {

unsigned char baseline_source[213];  // the frame the operation would build
unsigned int baseline_frame_length;
unsigned int baseline_out_length;
unsigned char baseline_tx[213];
unsigned char baseline_rx[255];

}  // namespace

bool Has_Data(Operation op) { return op == kFindTarget || op == kDepReq || op == kTarget; }

int Data_Bytes(Operation op, int size) {
  if (!Has_Data(op)) return 0;
  if (op == kFindTarget && size > NFCINIT_FIND_TARGET_MAX_DATA) return NFCINIT_FIND_TARGET_MAX_DATA;
  return size;
}

void Set_Up(Operation op, int data_bytes) {
  for (int i = 0; i < 255; ++i) caller_data[i] = static_cast<unsigned char>(i);
  int header = 3;
  if (op == kFindTarget) header = 9;
  if (op == kDepReq || op == kRlsReq) header = 5;
  // Target's data comes back in the reply, so it adds nothing here. data_bytes must already be
  // limited by Data_Bytes: 9 + 204 for Find_Target and 5 + 208 for DEP_REQ both give 213, exactly
  // the size of baseline_source.
  const int sent_data = op == kFindTarget || op == kDepReq ? data_bytes : 0;
  baseline_frame_length = static_cast<unsigned int>(header + sent_data);
  std::memset(baseline_source, 0x21, sizeof baseline_source);
  std::memcpy(baseline_source + header, caller_data, static_cast<size_t>(sent_data));
  baseline_source[0] = static_cast<unsigned char>(baseline_frame_length);
  // 3 (header only) for the requests, 3 + n for Target.
  const auto reply_length = static_cast<unsigned char>(op == kTarget ? 3 + data_bytes : 3);
  noop_antenna.set_reply_length(reply_length);
  baseline_out_length = op == kTarget ? reply_length : 0;
}

int Baseline() {
  std::memcpy(baseline_tx, baseline_source, baseline_frame_length);
  // A failed antenna call gives -1, which no status byte (0 to 255) can equal.
  if (noop_antenna.send(1, baseline_frame_length, baseline_tx, 500) !=
      static_cast<int>(baseline_frame_length))
    return -1;
  if (noop_antenna.recv(1, 255, baseline_rx, 500) < 0) return -1;
  if (baseline_out_length != 0) std::memcpy(caller_out, baseline_rx, baseline_out_length);
  return baseline_rx[2];
}
