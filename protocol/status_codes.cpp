#include "status_codes.h"

const char* Status_Meaning(unsigned char status) {
  switch (status) {
    case kStatusSuccess:
      return "success";
    case kStatusLengthMismatch:
      return "length byte does not match the bytes sent";
    case kStatusUnknownCommand:
      return "unknown command";
    case kStatusBadFrameSize:
      return "frame too short or too long for its command";
    case kStatusBadParameter:
      return "bad parameter field";
    case kStatusNoTarget:
      return "no target in the field";
    case kStatusNoActiveTarget:
      return "no active target (Find_Target first)";
    case kStatusTargetDeselected:
      return "target is deselected (WUP_REQ first)";
    case kStatusTargetAwake:
      return "target is not deselected";
    case kStatusTargetHeld:
      return "a target is still held (RLS_REQ first)";
    default:
      return nullptr;
  }
}
