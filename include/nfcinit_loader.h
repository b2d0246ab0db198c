/*
 * nfcinit_loader.h: loads nfcinit.dll at run time, for any Windows compiler
 * and for C (C89 on) as well as C++: MSVC, clang-cl, MinGW gcc and g++.
 * Header only: include it and call Nfcinit_Load; there is nothing to link.
 *
 * The DLL exports its six operations under MSVC-decorated C++ names, which
 * only an MSVC-ABI C++ host gets from nfcinit.h and nfcinit.lib.  Any other
 * host uses this header: it looks the six names up, checks that each name
 * and its ordinal lead to the same function, and hands back __stdcall
 * function pointers.  When loading fails it says why, in a code and a
 * one-line text.
 *
 *     Nfcinit_Dll dll;
 *     int error = Nfcinit_Load(&dll, NULL);         (or a path to nfcinit.dll)
 *     if (error != NFCINIT_LOAD_OK) {
 *       fprintf(stderr, "%s: %s\n", Nfcinit_Load_Error_Text(error), dll.path);
 *       return 1;
 *     }
 *     status = dll.DSL_REQ(0);
 *     Nfcinit_Unload(&dll);
 *
 * nfcinit.dll is 32-bit.  In a 64-bit host the header loads nfcinit64.dll
 * instead, by its own (x64) names: it runs the same operations in
 * nfcinit.dll, in its 32-bit helper nfcinit-bridge32.exe, and the three
 * files stand side by side (docs/bridge.md).  NFCINIT_DLL_NAME is the one
 * this host loads, and the texts name it.  There, dll.Bridge_Error says why
 * an operation that returned -1 did not reach nfcinit.dll ("" when it did);
 * the helper's faults show at the first call, not here.
 */
#ifndef NFCINIT_LOADER_H
#define NFCINIT_LOADER_H

#include <windows.h>

/* The DLL a host of this pointer size loads, and what it must be. */
#if defined(_WIN64)
#define NFCINIT_DLL_NAME "nfcinit64.dll"
#define NFCINIT_LOADER_BITS "64-bit"
#define NFCINIT_LOADER_MACHINE NFCINIT_MACHINE_AMD64
#define NFCINIT_LOADER_IMAGE NFCINIT_IMAGE_AMD64_DLL
#else
#define NFCINIT_DLL_NAME "nfcinit.dll"
#define NFCINIT_LOADER_BITS "32-bit"
#define NFCINIT_LOADER_MACHINE NFCINIT_MACHINE_I386
#define NFCINIT_LOADER_IMAGE NFCINIT_IMAGE_I386_DLL
#endif

/* Every function here is defined in the header; C89 has no inline of its
 * own, so the compilers' spellings are used. */
#if defined(__cplusplus)
#define NFCINIT_LOADER_FUNCTION inline
#elif defined(_MSC_VER)
#define NFCINIT_LOADER_FUNCTION static __inline
#else
#define NFCINIT_LOADER_FUNCTION static __inline__
#endif

#if defined(__cplusplus) && __cplusplus >= 201103L
#define NFCINIT_LOADER_NULL nullptr
#else
#define NFCINIT_LOADER_NULL 0
#endif

/* Between function pointer types: what FARPROC must become. */
#if defined(__cplusplus)
#define NFCINIT_LOADER_FUNCTION_CAST(type, function) reinterpret_cast<type>(function)
#else
#define NFCINIT_LOADER_FUNCTION_CAST(type, function) ((type)(function))
#endif

/* The exports: decorated name and ordinal.  Both are fixed for good.  The
 * lines below are written from src/nfcinit.def and src/antinterface.def,
 * and for a 64-bit host from bridge/nfcinit64.def (docs/testing.md says
 * how), never by hand. */
#if defined(_WIN64)
/* generated:begin x64-names-c */
#define NFCINIT_FIND_TARGET_EXPORT "?Find_Target@@YAHHEEEEEEEEEPEAE@Z"
#define NFCINIT_FIND_TARGET_ORDINAL 1
#define NFCINIT_DEP_REQ_EXPORT "?DEP_REQ@@YAHHEEEEPEAE@Z"
#define NFCINIT_DEP_REQ_ORDINAL 2
#define NFCINIT_RLS_REQ_EXPORT "?RLS_REQ@@YAHHEE@Z"
#define NFCINIT_RLS_REQ_ORDINAL 3
#define NFCINIT_DSL_REQ_EXPORT "?DSL_REQ@@YAHH@Z"
#define NFCINIT_DSL_REQ_ORDINAL 4
#define NFCINIT_WUP_REQ_EXPORT "?WUP_REQ@@YAHH@Z"
#define NFCINIT_WUP_REQ_ORDINAL 5
#define NFCINIT_TARGET_EXPORT "?Target@@YAHHPEAE@Z"
#define NFCINIT_TARGET_ORDINAL 6
#define NFCINIT_BRIDGE_ERROR_EXPORT "Nfcinit_Bridge_Error"
#define NFCINIT_BRIDGE_ERROR_ORDINAL 7
#define NFCINIT_EXPORT_COUNT 6

/* X(operation, exported name, ordinal) for each export, in the order of the
 * .def. */
#define NFCINIT_EXPORTS(X)                                                \
  X(Find_Target, NFCINIT_FIND_TARGET_EXPORT, NFCINIT_FIND_TARGET_ORDINAL) \
  X(DEP_REQ, NFCINIT_DEP_REQ_EXPORT, NFCINIT_DEP_REQ_ORDINAL)             \
  X(RLS_REQ, NFCINIT_RLS_REQ_EXPORT, NFCINIT_RLS_REQ_ORDINAL)             \
  X(DSL_REQ, NFCINIT_DSL_REQ_EXPORT, NFCINIT_DSL_REQ_ORDINAL)             \
  X(WUP_REQ, NFCINIT_WUP_REQ_EXPORT, NFCINIT_WUP_REQ_ORDINAL)             \
  X(Target, NFCINIT_TARGET_EXPORT, NFCINIT_TARGET_ORDINAL)
/* generated:end x64-names-c */
#else
/* generated:begin names-c */
#define NFCINIT_FIND_TARGET_EXPORT "?Find_Target@@YGHHEEEEEEEEEPAE@Z"
#define NFCINIT_FIND_TARGET_ORDINAL 1
#define NFCINIT_DEP_REQ_EXPORT "?DEP_REQ@@YGHHEEEEPAE@Z"
#define NFCINIT_DEP_REQ_ORDINAL 2
#define NFCINIT_RLS_REQ_EXPORT "?RLS_REQ@@YGHHEE@Z"
#define NFCINIT_RLS_REQ_ORDINAL 3
#define NFCINIT_DSL_REQ_EXPORT "?DSL_REQ@@YGHH@Z"
#define NFCINIT_DSL_REQ_ORDINAL 4
#define NFCINIT_WUP_REQ_EXPORT "?WUP_REQ@@YGHH@Z"
#define NFCINIT_WUP_REQ_ORDINAL 5
#define NFCINIT_TARGET_EXPORT "?Target@@YGHHPAE@Z"
#define NFCINIT_TARGET_ORDINAL 6
#define NFCINIT_EXPORT_COUNT 6

/* X(operation, exported name, ordinal) for each export, in the order of the
 * .def. */
#define NFCINIT_EXPORTS(X)                                                \
  X(Find_Target, NFCINIT_FIND_TARGET_EXPORT, NFCINIT_FIND_TARGET_ORDINAL) \
  X(DEP_REQ, NFCINIT_DEP_REQ_EXPORT, NFCINIT_DEP_REQ_ORDINAL)             \
  X(RLS_REQ, NFCINIT_RLS_REQ_EXPORT, NFCINIT_RLS_REQ_ORDINAL)             \
  X(DSL_REQ, NFCINIT_DSL_REQ_EXPORT, NFCINIT_DSL_REQ_ORDINAL)             \
  X(WUP_REQ, NFCINIT_WUP_REQ_EXPORT, NFCINIT_WUP_REQ_ORDINAL)             \
  X(Target, NFCINIT_TARGET_EXPORT, NFCINIT_TARGET_ORDINAL)

/* What nfcinit.dll imports from ANTINTERFACE.DLL. */
#define NFCINIT_ANT_SEND_IMPORT "?Ant_Send@@YGHHIPAEH@Z"
#define NFCINIT_ANT_RECV_IMPORT "?Ant_Recv@@YGHHIPAEH@Z"
/* generated:end names-c */
#endif

/* The operations, as declared in nfcinit.h.  Each returns -1 (refused, or
 * the transfer failed), 0 (success) or the module's status 1 to 255.
 * (__stdcall is the 32-bit convention; 64-bit compilers ignore it.) */
typedef int(__stdcall* Nfcinit_Find_Target_Function)(int handle, unsigned char p1, unsigned char p2,
                                                     unsigned char p3, unsigned char p4,
                                                     unsigned char p5, unsigned char p6,
                                                     unsigned char p7, unsigned char p8,
                                                     unsigned char count, unsigned char* data);
typedef int(__stdcall* Nfcinit_Dep_Req_Function)(int handle, unsigned char mode, unsigned char p1,
                                                 unsigned char p2, unsigned char count,
                                                 unsigned char* data);
typedef int(__stdcall* Nfcinit_Rls_Req_Function)(int handle, unsigned char p1, unsigned char p2);
typedef int(__stdcall* Nfcinit_Dsl_Req_Function)(int handle);
typedef int(__stdcall* Nfcinit_Wup_Req_Function)(int handle);
/* out must have room for 255 bytes. */
typedef int(__stdcall* Nfcinit_Target_Function)(int handle, unsigned char* out);
#if defined(_WIN64)
/* nfcinit64.dll's Nfcinit_Bridge_Error (nfcinit.h). */
typedef const char* (*Nfcinit_Bridge_Error_Function)(void);
#endif

/* Results of Nfcinit_Load.  The numbers are fixed.  (In a 64-bit host,
 * NOT_A_32BIT_DLL is the file loaded as nfcinit64.dll not being a 64-bit
 * DLL.) */
#define NFCINIT_LOAD_OK 0
#define NFCINIT_LOAD_DLL_MISSING 1             /* no such file (path), or none on the search path */
#define NFCINIT_LOAD_NOT_A_32BIT_DLL 2         /* a folder, no PE image, a program, or 64-bit */
#define NFCINIT_LOAD_ANTENNA_MISSING 3         /* ANTINTERFACE.DLL was not found */
#define NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL 4 /* ANTINTERFACE.DLL is there but unusable */
#define NFCINIT_LOAD_ANTENNA_WITHOUT_IMPORTS 5 /* it lacks Ant_Send or Ant_Recv as imported */
#define NFCINIT_LOAD_EXPORT_MISSING 6          /* one of the six names is not exported */
#define NFCINIT_LOAD_ORDINAL_MISMATCH 7        /* a name and its ordinal give different code */
#define NFCINIT_LOAD_WINDOWS_ERROR 8           /* LoadLibrary failed otherwise: windows_error */

/* What the file at path (or antenna_path) is, for NFCINIT_LOAD_NOT_A_32BIT_DLL
 * and NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL. */
#define NFCINIT_IMAGE_MISSING 0
#define NFCINIT_IMAGE_FOLDER 1
#define NFCINIT_IMAGE_NOT_WINDOWS 2   /* no MZ and PE header: not a program or DLL at all */
#define NFCINIT_IMAGE_PROGRAM 3       /* a PE image without the DLL flag */
#define NFCINIT_IMAGE_OTHER_MACHINE 4 /* a DLL for another machine: see machine */
#define NFCINIT_IMAGE_I386_DLL 5
#define NFCINIT_IMAGE_AMD64_DLL 6 /* what a 64-bit host loads (nfcinit64.dll) */

#define NFCINIT_MACHINE_I386 0x014C
#define NFCINIT_MACHINE_AMD64 0x8664
#define NFCINIT_MACHINE_ARM64 0xAA64

typedef struct Nfcinit_Dll {
  /* The six operations; all null unless Nfcinit_Load returned NFCINIT_LOAD_OK. */
  Nfcinit_Find_Target_Function Find_Target;
  Nfcinit_Dep_Req_Function DEP_REQ;
  Nfcinit_Rls_Req_Function RLS_REQ;
  Nfcinit_Dsl_Req_Function DSL_REQ;
  Nfcinit_Wup_Req_Function WUP_REQ;
  Nfcinit_Target_Function Target;
#if defined(_WIN64)
  Nfcinit_Bridge_Error_Function Bridge_Error;
#endif

  HMODULE module;  /* nfcinit.dll, owned until Nfcinit_Unload; null after a failure */
  HMODULE antenna; /* the ANTINTERFACE.DLL it loaded (not owned), for hooks of its own */

  /* Details.  path: nfcinit.dll as loaded, or the file that failed to load
   * ("nfcinit.dll" when the search found none).  The rest describe a
   * failure: antenna_path names the ANTINTERFACE.DLL at fault; image and
   * machine say what the file at fault is; export_name and ordinal the
   * export that is missing or disagrees; windows_error is GetLastError()
   * of the LoadLibrary that failed. */
  int error;
  int image;
  unsigned short machine;
  unsigned long windows_error;
  const char* export_name;
  int ordinal;
  char path[MAX_PATH];
  char antenna_path[MAX_PATH];
} Nfcinit_Dll;

/* Any function pointer converts to and from this one without a warning:
 * the way from GetProcAddress's FARPROC to a pointer of the right type,
 * e.g. for a hook of dll.antenna. */
typedef void (*Nfcinit_Any_Function)(void);

/* The one-line text of an NFCINIT_LOAD_* code (no newline). */
NFCINIT_LOADER_FUNCTION const char* Nfcinit_Load_Error_Text(int error) {
  switch (error) {
    case NFCINIT_LOAD_OK:
      return NFCINIT_DLL_NAME " is loaded";
    case NFCINIT_LOAD_DLL_MISSING:
      return NFCINIT_DLL_NAME " was not found";
    case NFCINIT_LOAD_NOT_A_32BIT_DLL:
      return "the file loaded as " NFCINIT_DLL_NAME " is not a " NFCINIT_LOADER_BITS " Windows DLL";
    case NFCINIT_LOAD_ANTENNA_MISSING:
      return "nfcinit.dll needs ANTINTERFACE.DLL, which was not found";
    case NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL:
      return "the ANTINTERFACE.DLL that nfcinit.dll needs is not a 32-bit Windows DLL";
    case NFCINIT_LOAD_ANTENNA_WITHOUT_IMPORTS:
      return "ANTINTERFACE.DLL does not export Ant_Send and Ant_Recv as nfcinit.dll imports them";
    case NFCINIT_LOAD_EXPORT_MISSING:
      return "the DLL lacks one of the six operations: it is not " NFCINIT_DLL_NAME;
    case NFCINIT_LOAD_ORDINAL_MISMATCH:
      return "an export name and its ordinal give different functions: it is not " NFCINIT_DLL_NAME;
    case NFCINIT_LOAD_WINDOWS_ERROR:
      return "Windows could not load " NFCINIT_DLL_NAME;
    default:
      return "unknown nfcinit loader error";
  }
}

/* The decorated name of the export at ordinal (1 to 6), or null. */
NFCINIT_LOADER_FUNCTION const char* Nfcinit_Export_Name(int ordinal) {
#define NFCINIT_LOADER_NAME_AT(operation, name, number) \
  if (ordinal == (number)) return name;
  NFCINIT_EXPORTS(NFCINIT_LOADER_NAME_AT)
#undef NFCINIT_LOADER_NAME_AT
  return NFCINIT_LOADER_NULL;
}

/* Internals (Nfcinit_Loader_*): not part of the interface. */

NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Copy(char* to, const char* from) {
  int i = 0;
  while (i < MAX_PATH - 1 && from[i] != '\0') {
    to[i] = from[i];
    ++i;
  }
  to[i] = '\0';
}

/* Forgets the operations and both modules (freeing nothing). */
NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Forget_Modules(Nfcinit_Dll* dll) {
  dll->Find_Target = NFCINIT_LOADER_NULL;
  dll->DEP_REQ = NFCINIT_LOADER_NULL;
  dll->RLS_REQ = NFCINIT_LOADER_NULL;
  dll->DSL_REQ = NFCINIT_LOADER_NULL;
  dll->WUP_REQ = NFCINIT_LOADER_NULL;
  dll->Target = NFCINIT_LOADER_NULL;
#if defined(_WIN64)
  dll->Bridge_Error = NFCINIT_LOADER_NULL;
#endif
  dll->module = NFCINIT_LOADER_NULL;
  dll->antenna = NFCINIT_LOADER_NULL;
}

NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Clear(Nfcinit_Dll* dll) {
  Nfcinit_Loader_Forget_Modules(dll);
  dll->error = NFCINIT_LOAD_OK;
  dll->image = NFCINIT_IMAGE_MISSING;
  dll->machine = 0;
  dll->windows_error = 0;
  dll->export_name = NFCINIT_LOADER_NULL;
  dll->ordinal = 0;
  dll->path[0] = '\0';
  dll->antenna_path[0] = '\0';
}

NFCINIT_LOADER_FUNCTION unsigned long Nfcinit_Loader_Little_Endian(const unsigned char* bytes,
                                                                   int count) {
  unsigned long value = 0;
  int i = count;
  while (i > 0) {
    --i;
    value = value << 8U | bytes[i];
  }
  return value;
}

NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Read_At(HANDLE file, unsigned long offset,
                                                   unsigned char* bytes, unsigned long count) {
  DWORD read = 0;
  if (SetFilePointer(file, (LONG)offset, NFCINIT_LOADER_NULL, FILE_BEGIN) ==
      INVALID_SET_FILE_POINTER)
    return 0;
  return ReadFile(file, bytes, count, &read, NFCINIT_LOADER_NULL) != 0 && read == count;
}

/* Reads just enough of the PE headers to tell what the file is. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Examine(const char* path, unsigned short* machine) {
  unsigned char dos[64];
  unsigned char pe[24];
  int image = NFCINIT_IMAGE_NOT_WINDOWS;
  HANDLE file = INVALID_HANDLE_VALUE;
  const DWORD attributes = GetFileAttributesA(path);
  *machine = 0;
  if (attributes == INVALID_FILE_ATTRIBUTES) return NFCINIT_IMAGE_MISSING;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return NFCINIT_IMAGE_FOLDER;
  file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NFCINIT_LOADER_NULL,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NFCINIT_LOADER_NULL);
  if (file == INVALID_HANDLE_VALUE) return NFCINIT_IMAGE_NOT_WINDOWS;
  if (Nfcinit_Loader_Read_At(file, 0, dos, sizeof dos) && dos[0] == 'M' && dos[1] == 'Z' &&
      Nfcinit_Loader_Read_At(file, Nfcinit_Loader_Little_Endian(dos + 0x3C, 4), pe, sizeof pe) &&
      pe[0] == 'P' && pe[1] == 'E' && pe[2] == 0 && pe[3] == 0) {
    *machine = (unsigned short)Nfcinit_Loader_Little_Endian(pe + 4, 2);
    if ((Nfcinit_Loader_Little_Endian(pe + 22, 2) & IMAGE_FILE_DLL) == 0)
      image = NFCINIT_IMAGE_PROGRAM;
    else if (*machine == NFCINIT_LOADER_MACHINE)
      image = NFCINIT_LOADER_IMAGE;
    else
      image = NFCINIT_IMAGE_OTHER_MACHINE;
  }
  CloseHandle(file);
  return image;
}

/* Ends a load with error; the module, if any, goes. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Fail(Nfcinit_Dll* dll, int error) {
  if (dll->module != NFCINIT_LOADER_NULL) FreeLibrary(dll->module);
  Nfcinit_Loader_Forget_Modules(dll);
  dll->error = error;
  if (error != NFCINIT_LOAD_NOT_A_32BIT_DLL && error != NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL) {
    dll->image = NFCINIT_IMAGE_MISSING;
    dll->machine = 0;
  }
  return error;
}

/* Whether the file at path is a DLL of the host's machine (32-bit x86, or
 * x64 in a 64-bit host); if not, records what it is. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Is_Host_Dll(Nfcinit_Dll* dll, const char* path) {
  dll->image = Nfcinit_Loader_Examine(path, &dll->machine);
  return dll->image == NFCINIT_LOADER_IMAGE;
}

/* ANTINTERFACE.DLL as Windows looks for it on behalf of nfcinit.dll: beside
 * it first, then on the search path.  False when it is nowhere. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Find_Antenna(Nfcinit_Dll* dll) {
  int slash = -1;
  int i = 0;
  DWORD length = 0;
  for (i = 0; dll->path[i] != '\0'; ++i)
    if (dll->path[i] == '\\' || dll->path[i] == '/') slash = i;
  if (slash >= 0 && slash + 17 < MAX_PATH) {
    Nfcinit_Loader_Copy(dll->antenna_path, dll->path);
    Nfcinit_Loader_Copy(dll->antenna_path + slash + 1, "ANTINTERFACE.DLL");
    if (GetFileAttributesA(dll->antenna_path) != INVALID_FILE_ATTRIBUTES) return 1;
  }
  length = SearchPathA(NFCINIT_LOADER_NULL, "ANTINTERFACE.DLL", NFCINIT_LOADER_NULL, MAX_PATH,
                       dll->antenna_path, NFCINIT_LOADER_NULL);
  if (length > 0 && length < MAX_PATH) return 1;
  dll->antenna_path[0] = '\0';
  return 0;
}

/* Why LoadLibrary failed on a file that is a 32-bit DLL: its antenna
 * interface, or Windows' own reason. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Load_Failure(Nfcinit_Dll* dll) {
#if defined(_WIN64)
  /* nfcinit64.dll needs nothing but Windows itself. */
  return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_WINDOWS_ERROR);
#else
  if (!Nfcinit_Loader_Find_Antenna(dll)) {
    return Nfcinit_Loader_Fail(dll, dll->windows_error == ERROR_MOD_NOT_FOUND
                                        ? NFCINIT_LOAD_ANTENNA_MISSING
                                        : NFCINIT_LOAD_WINDOWS_ERROR);
  }
  if (!Nfcinit_Loader_Is_Host_Dll(dll, dll->antenna_path))
    return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL);
  /* Windows refuses a DLL whose imports are missing from the DLL it needs. */
  if (dll->windows_error == ERROR_PROC_NOT_FOUND)
    return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_ANTENNA_WITHOUT_IMPORTS);
  return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_WINDOWS_ERROR);
#endif
}

/* Opens the file: a path is taken as it is (its ANTINTERFACE.DLL is looked
 * for beside it first); without one, Windows' usual search. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Open(Nfcinit_Dll* dll, const char* path) {
  DWORD length = 0;
  if (path != NFCINIT_LOADER_NULL && path[0] != '\0') {
    char native[MAX_PATH];
    int i = 0;
    Nfcinit_Loader_Copy(native, path);
    for (i = 0; native[i] != '\0'; ++i)
      if (native[i] == '/') native[i] = '\\';
    length = GetFullPathNameA(native, MAX_PATH, dll->path, NFCINIT_LOADER_NULL);
    if (length == 0 || length >= MAX_PATH) Nfcinit_Loader_Copy(dll->path, native);
    if (!Nfcinit_Loader_Is_Host_Dll(dll, dll->path)) {
      return Nfcinit_Loader_Fail(dll, dll->image == NFCINIT_IMAGE_MISSING
                                          ? NFCINIT_LOAD_DLL_MISSING
                                          : NFCINIT_LOAD_NOT_A_32BIT_DLL);
    }
    dll->module = LoadLibraryExA(dll->path, NFCINIT_LOADER_NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (dll->module == NFCINIT_LOADER_NULL) dll->windows_error = GetLastError();
  } else {
    dll->module = LoadLibraryA(NFCINIT_DLL_NAME);
    if (dll->module != NFCINIT_LOADER_NULL) return NFCINIT_LOAD_OK;
    dll->windows_error = GetLastError();
    length = SearchPathA(NFCINIT_LOADER_NULL, NFCINIT_DLL_NAME, NFCINIT_LOADER_NULL, MAX_PATH,
                         dll->path, NFCINIT_LOADER_NULL);
    if (length == 0 || length >= MAX_PATH) {
      Nfcinit_Loader_Copy(dll->path, NFCINIT_DLL_NAME);
      return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_DLL_MISSING);
    }
    if (!Nfcinit_Loader_Is_Host_Dll(dll, dll->path))
      return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_NOT_A_32BIT_DLL);
  }
  if (dll->module == NFCINIT_LOADER_NULL) return Nfcinit_Loader_Load_Failure(dll);
  return NFCINIT_LOAD_OK;
}

/* Looks each operation up by name and by ordinal, which must agree. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Resolve(Nfcinit_Dll* dll, FARPROC* found) {
  int ordinal = 0;
  for (ordinal = 1; ordinal <= NFCINIT_EXPORT_COUNT; ++ordinal) {
    const char* name = Nfcinit_Export_Name(ordinal);
    FARPROC by_name = GetProcAddress(dll->module, name);
    FARPROC by_ordinal = GetProcAddress(dll->module, MAKEINTRESOURCEA(ordinal));
    if (by_name == NFCINIT_LOADER_NULL || by_ordinal != by_name) {
      dll->export_name = name;
      dll->ordinal = ordinal;
      return Nfcinit_Loader_Fail(dll, by_name == NFCINIT_LOADER_NULL
                                          ? NFCINIT_LOAD_EXPORT_MISSING
                                          : NFCINIT_LOAD_ORDINAL_MISMATCH);
    }
    found[ordinal - 1] = by_name;
  }
#if defined(_WIN64)
  {
    FARPROC by_name = GetProcAddress(dll->module, NFCINIT_BRIDGE_ERROR_EXPORT);
    if (by_name == NFCINIT_LOADER_NULL ||
        GetProcAddress(dll->module, MAKEINTRESOURCEA(NFCINIT_BRIDGE_ERROR_ORDINAL)) != by_name) {
      dll->export_name = NFCINIT_BRIDGE_ERROR_EXPORT;
      dll->ordinal = NFCINIT_BRIDGE_ERROR_ORDINAL;
      return Nfcinit_Loader_Fail(dll, by_name == NFCINIT_LOADER_NULL
                                          ? NFCINIT_LOAD_EXPORT_MISSING
                                          : NFCINIT_LOAD_ORDINAL_MISMATCH);
    }
    dll->Bridge_Error = NFCINIT_LOADER_FUNCTION_CAST(
        Nfcinit_Bridge_Error_Function, NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Any_Function, by_name));
  }
#endif
  return NFCINIT_LOAD_OK;
}

/* Windows refuses nfcinit.dll when ANTINTERFACE.DLL lacks one of its
 * imports; Wine loads it and stops the program at the first call. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Check_Antenna(Nfcinit_Dll* dll) {
#if defined(_WIN64)
  /* No ANTINTERFACE.DLL in a 64-bit process: the helper's nfcinit.dll has it. */
  (void)dll;
  return NFCINIT_LOAD_OK;
#else
  DWORD length = 0;
  dll->antenna = GetModuleHandleA("ANTINTERFACE.DLL");
  if (dll->antenna == NFCINIT_LOADER_NULL) return NFCINIT_LOAD_OK;
  if (GetProcAddress(dll->antenna, NFCINIT_ANT_SEND_IMPORT) != NFCINIT_LOADER_NULL &&
      GetProcAddress(dll->antenna, NFCINIT_ANT_RECV_IMPORT) != NFCINIT_LOADER_NULL)
    return NFCINIT_LOAD_OK;
  length = GetModuleFileNameA(dll->antenna, dll->antenna_path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) Nfcinit_Loader_Copy(dll->antenna_path, "ANTINTERFACE.DLL");
  return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_ANTENNA_WITHOUT_IMPORTS);
#endif
}

/* Loads nfcinit.dll (nfcinit64.dll) into dll (which must not be null): from path, or with
 * path null (or "") by the usual search (beside the exe, system folders,
 * current folder, PATH).
 * Returns NFCINIT_LOAD_OK, or an NFCINIT_LOAD_* code with the details in
 * dll; after a failure nothing stays loaded. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Load(Nfcinit_Dll* dll, const char* path) {
  FARPROC found[NFCINIT_EXPORT_COUNT];
  DWORD length = 0;
  Nfcinit_Loader_Clear(dll);
  if (Nfcinit_Loader_Open(dll, path) != NFCINIT_LOAD_OK) return dll->error;
  length = GetModuleFileNameA(dll->module, dll->path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) dll->path[0] = '\0';
  /* LoadLibrary takes a program too. */
  if (dll->path[0] != '\0' && !Nfcinit_Loader_Is_Host_Dll(dll, dll->path))
    return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_NOT_A_32BIT_DLL);
  dll->image = NFCINIT_IMAGE_MISSING;
  dll->machine = 0;
  if (Nfcinit_Loader_Resolve(dll, found) != NFCINIT_LOAD_OK) return dll->error;
  if (Nfcinit_Loader_Check_Antenna(dll) != NFCINIT_LOAD_OK) return dll->error;
  dll->Find_Target = NFCINIT_LOADER_FUNCTION_CAST(
      Nfcinit_Find_Target_Function, NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Any_Function, found[0]));
  dll->DEP_REQ = NFCINIT_LOADER_FUNCTION_CAST(
      Nfcinit_Dep_Req_Function, NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Any_Function, found[1]));
  dll->RLS_REQ = NFCINIT_LOADER_FUNCTION_CAST(
      Nfcinit_Rls_Req_Function, NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Any_Function, found[2]));
  dll->DSL_REQ = NFCINIT_LOADER_FUNCTION_CAST(
      Nfcinit_Dsl_Req_Function, NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Any_Function, found[3]));
  dll->WUP_REQ = NFCINIT_LOADER_FUNCTION_CAST(
      Nfcinit_Wup_Req_Function, NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Any_Function, found[4]));
  dll->Target = NFCINIT_LOADER_FUNCTION_CAST(
      Nfcinit_Target_Function, NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Any_Function, found[5]));
  return NFCINIT_LOAD_OK;
}

/* Unloads nfcinit.dll (and with it, when nothing else holds it, its
 * ANTINTERFACE.DLL) and clears dll.  Harmless on a dll that is not loaded. */
NFCINIT_LOADER_FUNCTION void Nfcinit_Unload(Nfcinit_Dll* dll) {
  if (dll->module != NFCINIT_LOADER_NULL) FreeLibrary(dll->module);
  Nfcinit_Loader_Clear(dll);
}

#endif
