/*
 * Keeps one reason text per thread behind a thread-local slot. The text is allocated at the
 * thread's first Begin_Error and reused by later ones; Clear_Error only empties it. Set_Up_Errors
 * has to come first: without a slot, Begin_Error hands out the shared buffer, and
 * Nfcinit_Bridge_Error returns "".
 */
#include "bridge_error.h"

#include "nfcinit.h"

namespace nfcinit_bridge {
namespace {

DWORD slot = TLS_OUT_OF_INDEXES;

// When the heap has no room for a thread's text, the reason still gets
// somewhere: here, shared by every such thread.
char no_heap_text[kReasonTextSize];

char* Thread_Text() {
  return slot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<char*>(TlsGetValue(slot));
}

}  // namespace

bool Set_Up_Errors() {
  slot = TlsAlloc();
  return slot != TLS_OUT_OF_INDEXES;
}

void Forget_Thread_Error() {
  char* text = Thread_Text();
  if (text == nullptr) return;
  // The slot is emptied first, so that it never points to freed text; the shared buffer is not
  // from the heap and must not reach HeapFree.
  TlsSetValue(slot, nullptr);
  if (text != no_heap_text) HeapFree(GetProcessHeap(), 0, text);
}

void Tear_Down_Errors() {
  Forget_Thread_Error();
  if (slot != TLS_OUT_OF_INDEXES) TlsFree(slot);
  slot = TLS_OUT_OF_INDEXES;
}

void Clear_Error() {
  if (char* text = Thread_Text()) text[0] = '\0';
}

Text_Line Begin_Error() {
  char* text = Thread_Text();
  if (text == nullptr && slot != TLS_OUT_OF_INDEXES) {
    text = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, kReasonTextSize));
    if (text == nullptr) text = no_heap_text;
    TlsSetValue(slot, text);
  }
  if (text == nullptr) text = no_heap_text;
  return {text, kReasonTextSize};
}

}  // namespace nfcinit_bridge

extern "C" const char* Nfcinit_Bridge_Error(void) {
  const char* text = nfcinit_bridge::Thread_Text();
  return text != nullptr ? text : "";
}
