// The reason for the last failed call of each thread, as
// Nfcinit_Bridge_Error (nfcinit.h) returns it: one line, UTF-8, or "" when
// that thread's last call reached nfcinit.dll (whatever it returned).
#ifndef NFCINIT_BRIDGE_ERROR_H
#define NFCINIT_BRIDGE_ERROR_H

#include "text_line.h"

namespace nfcinit_bridge {

enum : unsigned { kReasonTextSize = 1024 };

// DllMain: the thread-local slot, made when the DLL is loaded and given back
// when it is unloaded; a thread's text is freed when the thread ends.
bool Set_Up_Errors();
void Tear_Down_Errors();
void Forget_Thread_Error();

// At the start of every call: the calling thread has no reason (yet).
void Clear_Error();

// The calling thread's reason, to be written; it replaces any earlier one.
Text_Line Begin_Error();

}  // namespace nfcinit_bridge

#endif
