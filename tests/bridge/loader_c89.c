/*
 * nfcinit_loader.h as a 64-bit C89 host compiles it (-std=c90 -pedantic):
 * the build compiles this and nothing runs it; bridge_host_mingw runs the
 * same header's code as C++.
 */
#include <stdio.h>

#include "nfcinit_loader.h"

int Loader_C89_Session_Step(void);

int Loader_C89_Session_Step(void) {
  Nfcinit_Dll dll;
  int result = Nfcinit_Load(&dll, NULL);
  if (result != NFCINIT_LOAD_OK) {
    printf("%s: %s\n", Nfcinit_Load_Error_Text(result), dll.path);
    return result;
  }
  result = dll.DSL_REQ(0);
  if (result == -1) printf("DSL_REQ: -1 (%s)\n", dll.Bridge_Error());
  Nfcinit_Unload(&dll);
  return result;
}
