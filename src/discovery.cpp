// Find_Target and DEP_REQ: the requests that carry caller data.
#include "data_block.h"
#include "frames.h"
#include "nfcinit.h"

namespace nfcinit {

// Types stay out of the anonymous namespace: clang names it in the PDB by
// this file's full path (docs/building.md, "A reproducible release").
enum {
  kCodeFindTarget = 0x02,
  kCodeDepPlain = 0x03,  // mode 0
  kCodeDepOther = 0x04,  // any other mode
  kFindTargetHeader = 9,
  kDepHeader = 5,
};

namespace {

static_assert(kFindTargetHeader + NFCINIT_FIND_TARGET_MAX_DATA == kTxFrameSize,
              "Find_Target's largest frame fills the transmit area");
static_assert(kDepHeader + NFCINIT_DEP_MAX_DATA == kTxFrameSize,
              "DEP_REQ's largest frame fills the transmit area");

void Put_Data(int offset, unsigned char count, const unsigned char* data) {
  Copy_Bytes(&Tx_Frame[offset], data, count);
}

// A present/absent pair of nibbles: 1 and the value, or 0 and 0.
unsigned char Optional_Nibble(bool present, unsigned char value) {
  return present ? static_cast<unsigned char>(0x10 | (value & 0x0F)) : 0x00;
}

}  // namespace
}  // namespace nfcinit

using namespace nfcinit;

// Find_Target(h, 0x01, 0x12, 0x80, 0xA7, 0x55, 0x3C, 0x25, 0xF6, 2, {aa bb})
//   >>> 0b 21 02 01 12 17 55 5c 06 aa bb
int NFCINIT_CALL Find_Target(int handle, unsigned char p1, unsigned char p2, unsigned char p3,
                             unsigned char p4, unsigned char p5, unsigned char p6, unsigned char p7,
                             unsigned char p8, unsigned char count, unsigned char* data) {
  if (Data_Refused(count, data, NFCINIT_FIND_TARGET_MAX_DATA)) return NFCINIT_FAILED;
  if (!Enter_Library()) return NFCINIT_FAILED;
  Put_Header(static_cast<unsigned char>(kFindTargetHeader + count), kGroupRequest, kCodeFindTarget);
  Tx_Frame[3] = p1;
  Tx_Frame[4] = Optional_Nibble(p2 != 0, p2);
  Tx_Frame[5] = Optional_Nibble(p3 != 0, p4);
  Tx_Frame[6] = p5;
  Tx_Frame[7] = static_cast<unsigned char>((p7 & 0x0F) << 4 | (p6 & 0x0F));
  // The high nibble is always 0, whatever an earlier frame left here.
  Tx_Frame[8] = p8 & 0x0F;
  Put_Data(kFindTargetHeader, count, data);
  return Leave_Library(Request_Status(handle));
}

// DEP_REQ(h, 0, 0x11, 0x22, 3, {aa bb cc})
//   >>> 08 21 03 11 22 aa bb cc
int NFCINIT_CALL DEP_REQ(int handle, unsigned char mode, unsigned char p1, unsigned char p2,
                         unsigned char count, unsigned char* data) {
  if (Data_Refused(count, data, NFCINIT_DEP_MAX_DATA)) return NFCINIT_FAILED;
  if (!Enter_Library()) return NFCINIT_FAILED;
  Put_Header(static_cast<unsigned char>(kDepHeader + count), kGroupRequest,
             mode == 0 ? kCodeDepPlain : kCodeDepOther);
  Tx_Frame[3] = p1;
  Tx_Frame[4] = p2;
  Put_Data(kDepHeader, count, data);
  return Leave_Library(Request_Status(handle));
}
