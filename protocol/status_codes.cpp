/*
 * Keeps the status codes and their wording in one table and finds a meaning by scanning it, so a
 * row added there is found by the lookup without further change.
 */
#include "status_codes.h"

const std::vector<Status_Code>& Status_Codes() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference. Row order is part of the contract in the header.
  static const std::vector<Status_Code> table = {
      {kStatusSuccess, "success", ""},
      {kStatusLengthMismatch, "length byte does not match the bytes sent",
       "byte 0 is not the number of bytes handed to `Ant_Send`"},
      {kStatusUnknownCommand, "unknown command", "no command has this group and code"},
      {kStatusBadFrameSize, "frame too short or too long for its command",
       "an empty frame, fewer than 3 bytes; `DSL_REQ`, `WUP_REQ`, `Target` other than 3 bytes, "
       "`RLS_REQ` other than 5; `Find_Target` under 9, `DEP_REQ` under 5, either over 213"},
      {kStatusBadParameter, "bad parameter field",
       "`Find_Target` byte 4 or 5 neither `00` nor `1x`, or byte 8 above `0f`"},
      {kStatusNoTarget, "no target in the field",
       "`Find_Target`: the field is empty, or has no target at that position"},
      {kStatusNoActiveTarget, "no active target (Find_Target first)",
       "anything but `Find_Target` before a target is found or after `RLS_REQ`"},
      {kStatusTargetDeselected, "target is deselected (WUP_REQ first)",
       "`DEP_REQ`, `DSL_REQ` or `RLS_REQ` while deselected"},
      {kStatusTargetAwake, "target is not deselected", "`WUP_REQ` while active or woken"},
      {kStatusTargetHeld, "a target is still held (RLS_REQ first)",
       "`Find_Target` while a target is active, deselected or woken"},
  };
  return table;
}

// Takes a plain byte so that any reply's status can be asked for: 0x23 finds its row, 0x15 matches
// none and gives null, which callers must test before printing. The text is a string literal, so
// nobody frees it.
const char* Status_Meaning(unsigned char status) {
  for (const Status_Code& entry : Status_Codes())
    if (entry.code == status) return entry.meaning;
  return nullptr;
}
