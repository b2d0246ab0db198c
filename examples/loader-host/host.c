/* A C host that binds nfcinit.dll at run time with nfcinit_loader.h, as
 * any Windows C or C++ compiler can (MinGW, whose names cannot link
 * nfcinit.lib, among them): find a target, exchange three bytes with it,
 * release it, printing each result.  C89.  Built 64-bit, the loader binds
 * nfcinit64.dll instead, which runs the calls in nfcinit.dll through its
 * helper nfcinit-bridge32.exe; when a call returns -1 without reaching
 * nfcinit.dll, the host prints the bridge's reason beside it.
 *
 * Exits with 0 when every step succeeds, 1 when one gets the module's
 * status, 2 when one returns -1, and 4 when the DLL cannot be used. */
#include <stdio.h>

#include "nfcinit_loader.h"

/* "DEP_REQ: 0", and for a -1 that the bridge gave, its reason too. */
static void Print_Result(const Nfcinit_Dll* dll, const char* operation, int result) {
#if defined(_WIN64)
  const char* reason = result == -1 ? dll->Bridge_Error() : "";
  if (reason[0] != '\0') {
    printf("%s: %d (%s)\n", operation, result, reason);
    return;
  }
#else
  (void)dll;
#endif
  printf("%s: %d\n", operation, result);
}

int main(void) {
  Nfcinit_Dll dll;
  unsigned char data[3];
  int result = 0;
  int error = Nfcinit_Load(&dll, NULL); /* beside the exe, or on the search path */
  if (error != NFCINIT_LOAD_OK) {
    fprintf(stderr, "%s: %s\n", Nfcinit_Load_Error_Text(error), dll.path);
    return 4;
  }
  data[0] = 0xaa;
  data[1] = 0xbb;
  data[2] = 0xcc;
  result = dll.Find_Target(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL); /* handle 0, no data */
  Print_Result(&dll, "Find_Target", result);
  if (result == 0) {
    result = dll.DEP_REQ(0, 0, 0x11, 0x22, sizeof data, data); /* mode 0 */
    Print_Result(&dll, "DEP_REQ", result);
  }
  if (result == 0) {
    result = dll.RLS_REQ(0, 0, 0);
    Print_Result(&dll, "RLS_REQ", result);
  }
  Nfcinit_Unload(&dll);
  return result == 0 ? 0 : result == -1 ? 2 : 1;
}
