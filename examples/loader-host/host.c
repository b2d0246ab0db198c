/* A C host that binds nfcinit.dll at run time with nfcinit_loader.h, as
 * any Windows C or C++ compiler can (MinGW, whose names cannot link
 * nfcinit.lib, among them): find a target, exchange three bytes with it,
 * release it, printing each result.  C89.
 *
 * Exits with 0 when every step succeeds, 1 when one gets the module's
 * status, 2 when one returns -1, and 4 when nfcinit.dll cannot be used. */
#include <stdio.h>

#include "nfcinit_loader.h"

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
  printf("Find_Target: %d\n", result);
  if (result == 0) {
    result = dll.DEP_REQ(0, 0, 0x11, 0x22, sizeof data, data); /* mode 0 */
    printf("DEP_REQ: %d\n", result);
  }
  if (result == 0) {
    result = dll.RLS_REQ(0, 0, 0);
    printf("RLS_REQ: %d\n", result);
  }
  Nfcinit_Unload(&dll);
  return result == 0 ? 0 : result == -1 ? 2 : 1;
}
