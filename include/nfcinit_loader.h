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
 *     char message[NFCINIT_LOAD_MESSAGE_SIZE];
 *     int error = Nfcinit_Load(&dll, NULL);         (or a path to nfcinit.dll)
 *     Nfcinit_Load_Message(&dll, message, sizeof message);
 *     if (error != NFCINIT_LOAD_OK) {
 *       fprintf(stderr, "%s\n", message);          (what is wrong, where)
 *       return 1;
 *     }
 *     printf("%s\n", message);                     (which DLLs it loaded)
 *     status = dll.DSL_REQ(0);
 *     Nfcinit_Unload(&dll);
 *
 * Nfcinit_LoadW takes the path in UTF-16, for folders whose names the ANSI
 * code page cannot hold; Nfcinit_Load_MessageW gives the text so.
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
#define NFCINIT_DLL_WIDE_NAME L"nfcinit64.dll"
#define NFCINIT_LOADER_BITS "64-bit"
#define NFCINIT_LOADER_MACHINE NFCINIT_MACHINE_AMD64
#define NFCINIT_LOADER_IMAGE NFCINIT_IMAGE_AMD64_DLL
#else
#define NFCINIT_DLL_NAME "nfcinit.dll"
#define NFCINIT_DLL_WIDE_NAME L"nfcinit.dll"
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

/* A function kept out of line: one that reads a struct the host may never
 * have written, so that no compiler judges those bytes at the host's call,
 * where they would be "used uninitialized" (it takes the struct by a
 * pointer that is not const for the same reason). */
#if defined(_MSC_VER)
#define NFCINIT_LOADER_OUT_OF_LINE_FUNCTION NFCINIT_LOADER_FUNCTION __declspec(noinline)
#elif defined(__cplusplus)
#define NFCINIT_LOADER_OUT_OF_LINE_FUNCTION inline __attribute__((noinline))
#else
#define NFCINIT_LOADER_OUT_OF_LINE_FUNCTION static __attribute__((noinline, unused))
#endif

#if defined(__cplusplus) && __cplusplus >= 201103L
#define NFCINIT_LOADER_NULL nullptr
#else
#define NFCINIT_LOADER_NULL 0
#endif

/* Between function pointer types: what FARPROC must become.  Between data
 * pointer types: a module's address read as its bytes, and memory from
 * HeapAlloc. */
#if defined(__cplusplus)
#define NFCINIT_LOADER_FUNCTION_CAST(type, function) reinterpret_cast<type>(function)
#define NFCINIT_LOADER_POINTER_CAST(type, pointer) reinterpret_cast<type>(pointer)
#define NFCINIT_LOADER_MEMORY_CAST(type, memory) static_cast<type>(memory)
#else
#define NFCINIT_LOADER_FUNCTION_CAST(type, function) ((type)(function))
#define NFCINIT_LOADER_POINTER_CAST(type, pointer) ((type)(const void*)(pointer))
#define NFCINIT_LOADER_MEMORY_CAST(type, memory) ((type)(memory))
#endif

/* The exports: decorated name and ordinal.  Both are fixed for good.  These
 * lines, and the operations' types, fields and pointers below, are written
 * from facts/operations.toml (docs/testing.md says how), never by hand. */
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
/* generated:begin operation-types-c */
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
/* generated:end operation-types-c */
#if defined(_WIN64)
/* nfcinit64.dll's Nfcinit_Bridge_Error (nfcinit.h). */
typedef const char* (*Nfcinit_Bridge_Error_Function)(void);
#endif

/* Results of Nfcinit_Load and Nfcinit_LoadW.  The numbers are fixed.  (In a
 * 64-bit host, NOT_A_32BIT_DLL is the file loaded as nfcinit64.dll not
 * being a 64-bit DLL.) */
#define NFCINIT_LOAD_OK 0
#define NFCINIT_LOAD_DLL_MISSING 1             /* no such file (path), or none on the search path */
#define NFCINIT_LOAD_NOT_A_32BIT_DLL 2         /* a folder, no PE image, a program, or 64-bit */
#define NFCINIT_LOAD_ANTENNA_MISSING 3         /* ANTINTERFACE.DLL was not found */
#define NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL 4 /* ANTINTERFACE.DLL is there but unusable */
#define NFCINIT_LOAD_ANTENNA_WITHOUT_IMPORTS 5 /* it lacks Ant_Send or Ant_Recv as imported */
#define NFCINIT_LOAD_EXPORT_MISSING 6          /* one of the six names is not exported */
#define NFCINIT_LOAD_ORDINAL_MISMATCH 7        /* a name and its ordinal give different code */
#define NFCINIT_LOAD_WINDOWS_ERROR 8           /* LoadLibrary failed otherwise: windows_error */
#define NFCINIT_LOAD_PATH_TOO_LONG 9           /* the path has MAX_PATH characters or more */
#define NFCINIT_LOAD_ALREADY_LOADED 10         /* dll holds a load: nothing was changed */
#define NFCINIT_LOAD_ANTENNA_MISNAMED 11       /* NFCINIT_ANTENNA names a file of another name */

/* The environment variable that names the module's own ANTINTERFACE.DLL by
 * its full path, for a host whose nfcinit.dll lives in a package folder (a
 * wheel, a NuGet cache) rather than beside the module's DLL.  A 32-bit
 * host's loader loads that file first, by that path, so that nfcinit.dll's
 * import of ANTINTERFACE.DLL binds to it: Windows takes a DLL of that name
 * that is loaded already.  In a 64-bit host nfcinit-bridge32.exe inherits
 * the variable and does the same.  A relative path is taken from the
 * current folder, as the tracer takes NFCINIT_REAL_ANTENNA. */
#define NFCINIT_ANTENNA_VARIABLE "NFCINIT_ANTENNA"
#define NFCINIT_ANTENNA_WIDE_VARIABLE L"NFCINIT_ANTENNA"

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

/* Room for any text of Nfcinit_Load_Message (two paths and the rest). */
#define NFCINIT_LOAD_MESSAGE_SIZE 1024

typedef struct Nfcinit_Dll {
  /* The six operations; all null unless the load returned NFCINIT_LOAD_OK
   * (or NFCINIT_LOAD_ALREADY_LOADED, which leaves the load there was). */
  /* generated:begin operation-fields-c */
  Nfcinit_Find_Target_Function Find_Target;
  Nfcinit_Dep_Req_Function DEP_REQ;
  Nfcinit_Rls_Req_Function RLS_REQ;
  Nfcinit_Dsl_Req_Function DSL_REQ;
  Nfcinit_Wup_Req_Function WUP_REQ;
  Nfcinit_Target_Function Target;
  /* generated:end operation-fields-c */
#if defined(_WIN64)
  Nfcinit_Bridge_Error_Function Bridge_Error;
#endif

  HMODULE module;  /* nfcinit.dll, owned until Nfcinit_Unload; null after a failure */
  HMODULE antenna; /* the ANTINTERFACE.DLL it loaded (not owned), for hooks of its own */

  /* Details.  path: nfcinit.dll as loaded, or the file that failed to load
   * ("nfcinit.dll" when the search found none).  antenna_path: after a
   * load, the ANTINTERFACE.DLL that came with it; after a failure, the one
   * at fault.  A path of MAX_PATH characters or more is kept cut, ending
   * in "...".  The rest describe a failure: image and machine say what the
   * file at fault is; export_name and ordinal the export that is missing or
   * disagrees; windows_error is GetLastError() of the LoadLibrary that
   * failed. */
  int error;
  int image;
  unsigned short machine;
  unsigned long windows_error;
  const char* export_name;
  int ordinal;
  char path[MAX_PATH];         /* in the ANSI code page: '?' for what it cannot hold */
  char antenna_path[MAX_PATH]; /* likewise */

  /* This struct, once a load into it succeeded: a copy of it elsewhere is
   * not the one that holds the load. */
  const struct Nfcinit_Dll* loaded_into;
  int named;                         /* 1: loaded from a path given; 0: by the search */
  WCHAR wide_path[MAX_PATH];         /* path, as Windows has it */
  WCHAR wide_antenna_path[MAX_PATH]; /* antenna_path, likewise */

  /* 1: NFCINIT_ANTENNA named the ANTINTERFACE.DLL (antenna_path is the one
   * it names), and this struct holds its own load of it until
   * Nfcinit_Unload (owned_antenna). */
  int antenna_named;
  HMODULE owned_antenna;
} Nfcinit_Dll;

/* Any function pointer converts to and from this one without a warning:
 * the way from GetProcAddress's FARPROC to a pointer of the right type,
 * e.g. for a hook of dll.antenna. */
typedef void (*Nfcinit_Any_Function)(void);

/* The one-line text of an NFCINIT_LOAD_* code (no newline).  For the whole
 * story of a load, with the path it is about, see Nfcinit_Load_Message. */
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
    case NFCINIT_LOAD_PATH_TOO_LONG:
      return "the path of nfcinit.dll is too long: it must have fewer than 260 characters";
    case NFCINIT_LOAD_ALREADY_LOADED:
      return "the Nfcinit_Dll holds a load already: call Nfcinit_Unload before loading again";
    case NFCINIT_LOAD_ANTENNA_MISNAMED:
      return "the file " NFCINIT_ANTENNA_VARIABLE
             " names is not called ANTINTERFACE.DLL, the name "
             "nfcinit.dll imports";
    default:
      return "unknown nfcinit loader error";
  }
}

/* The decorated name of the operation exported at ordinal, or null. */
NFCINIT_LOADER_FUNCTION const char* Nfcinit_Export_Name(int ordinal) {
#define NFCINIT_LOADER_NAME_AT(operation, name, number) \
  if (ordinal == (number)) return name;
  NFCINIT_EXPORTS(NFCINIT_LOADER_NAME_AT)
#undef NFCINIT_LOADER_NAME_AT
  return NFCINIT_LOADER_NULL;
}

/* Internals (Nfcinit_Loader_*): not part of the interface. */

/* generated:begin operation-pointers-c */
/* The operations of dll, in the order of NFCINIT_EXPORTS, as plain function
 * pointers. */
NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Operations(const volatile Nfcinit_Dll* dll,
                                                       Nfcinit_Any_Function* operations) {
  operations[0] = NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Any_Function, dll->Find_Target);
  operations[1] = NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Any_Function, dll->DEP_REQ);
  operations[2] = NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Any_Function, dll->RLS_REQ);
  operations[3] = NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Any_Function, dll->DSL_REQ);
  operations[4] = NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Any_Function, dll->WUP_REQ);
  operations[5] = NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Any_Function, dll->Target);
}

/* Sets the operations of dll to functions, in the order of NFCINIT_EXPORTS
 * (all null: forgets them). */
NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Set_Operations(Nfcinit_Dll* dll,
                                                           const Nfcinit_Any_Function* functions) {
  dll->Find_Target = NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Find_Target_Function, functions[0]);
  dll->DEP_REQ = NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Dep_Req_Function, functions[1]);
  dll->RLS_REQ = NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Rls_Req_Function, functions[2]);
  dll->DSL_REQ = NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Dsl_Req_Function, functions[3]);
  dll->WUP_REQ = NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Wup_Req_Function, functions[4]);
  dll->Target = NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Target_Function, functions[5]);
}
/* generated:end operation-pointers-c */

/* The ordinal of each operation, for an array in the order of
 * NFCINIT_EXPORTS: {NFCINIT_EXPORTS(NFCINIT_LOADER_ORDINAL_OF)}. */
#define NFCINIT_LOADER_ORDINAL_OF(operation, name, ordinal) ordinal,

/* Copies from into to (MAX_PATH characters); false, with to cut and
 * ending in "...", when from does not fit. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Copy(WCHAR* to, const WCHAR* from) {
  int i = 0;
  while (i < MAX_PATH - 1 && from[i] != 0) {
    to[i] = from[i];
    ++i;
  }
  to[i] = 0;
  if (from[i] == 0) return 1;
  to[MAX_PATH - 4] = '.';
  to[MAX_PATH - 3] = '.';
  to[MAX_PATH - 2] = '.';
  return 0;
}

NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Copy_Ascii(WCHAR* to, const char* from) {
  int i = 0;
  for (i = 0; from[i] != '\0'; ++i) to[i] = (WCHAR)(unsigned char)from[i];
  to[i] = 0;
}

/* Forgets the operations and both modules (freeing nothing). */
NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Forget_Modules(Nfcinit_Dll* dll) {
  const Nfcinit_Any_Function none[NFCINIT_EXPORT_COUNT] = {NFCINIT_LOADER_NULL};
  Nfcinit_Loader_Set_Operations(dll, none);
#if defined(_WIN64)
  dll->Bridge_Error = NFCINIT_LOADER_NULL;
#endif
  dll->module = NFCINIT_LOADER_NULL;
  dll->antenna = NFCINIT_LOADER_NULL;
  dll->owned_antenna = NFCINIT_LOADER_NULL;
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
  dll->loaded_into = NFCINIT_LOADER_NULL;
  dll->named = 0;
  dll->wide_path[0] = 0;
  dll->wide_antenna_path[0] = 0;
  dll->antenna_named = 0;
}

/* Whether dll holds a load of its own: a load into this very struct
 * succeeded, its module is one that is loaded, and its six operations are
 * that module's.  The struct may never have been written (hosts declare it
 * and load into it), so it is read through volatile: whatever its bytes
 * are, they are taken as they are and never trusted further than these
 * checks, which touch no memory they name. */
NFCINIT_LOADER_OUT_OF_LINE_FUNCTION int Nfcinit_Loader_Holds_Load(Nfcinit_Dll* dll) {
  const volatile Nfcinit_Dll* seen = dll;
  const HMODULE module = seen->module;
  HMODULE base = NFCINIT_LOADER_NULL;
  Nfcinit_Any_Function operations[NFCINIT_EXPORT_COUNT];
  const int ordinals[NFCINIT_EXPORT_COUNT] = {NFCINIT_EXPORTS(NFCINIT_LOADER_ORDINAL_OF)};
  int i = 0;
  if (seen->loaded_into != dll || module == NFCINIT_LOADER_NULL ||
      !GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          NFCINIT_LOADER_POINTER_CAST(LPCWSTR, module), &base) ||
      base != module)
    return 0;
  Nfcinit_Loader_Operations(seen, operations);
  for (i = 0; i < NFCINIT_EXPORT_COUNT; ++i)
    if (operations[i] == NFCINIT_LOADER_NULL ||
        operations[i] !=
            NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Any_Function,
                                         GetProcAddress(module, Nfcinit_Export_Name(ordinals[i]))))
      return 0;
  return 1;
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

/* What an image is, from the 64 bytes of its DOS header and the 24 of its
 * PE header (pe null: there is none). */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Image_Kind(const unsigned char* dos,
                                                      const unsigned char* pe,
                                                      unsigned short* machine) {
  if (dos[0] != 'M' || dos[1] != 'Z' || pe == NFCINIT_LOADER_NULL || pe[0] != 'P' || pe[1] != 'E' ||
      pe[2] != 0 || pe[3] != 0)
    return NFCINIT_IMAGE_NOT_WINDOWS;
  *machine = (unsigned short)Nfcinit_Loader_Little_Endian(pe + 4, 2);
  if ((Nfcinit_Loader_Little_Endian(pe + 22, 2) & IMAGE_FILE_DLL) == 0)
    return NFCINIT_IMAGE_PROGRAM;
  return *machine == NFCINIT_LOADER_MACHINE ? NFCINIT_LOADER_IMAGE : NFCINIT_IMAGE_OTHER_MACHINE;
}

/* Reads just enough of the PE headers to tell what the file is. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Examine(const WCHAR* path, unsigned short* machine) {
  unsigned char dos[64];
  int image = NFCINIT_IMAGE_NOT_WINDOWS;
  HANDLE file = INVALID_HANDLE_VALUE;
  const DWORD attributes = GetFileAttributesW(path);
  *machine = 0;
  if (attributes == INVALID_FILE_ATTRIBUTES) return NFCINIT_IMAGE_MISSING;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return NFCINIT_IMAGE_FOLDER;
  file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NFCINIT_LOADER_NULL,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NFCINIT_LOADER_NULL);
  if (file == INVALID_HANDLE_VALUE) return NFCINIT_IMAGE_NOT_WINDOWS;
  if (Nfcinit_Loader_Read_At(file, 0, dos, sizeof dos)) {
    unsigned char pe[24];
    const int has_pe =
        Nfcinit_Loader_Read_At(file, Nfcinit_Loader_Little_Endian(dos + 0x3C, 4), pe, sizeof pe);
    image = Nfcinit_Loader_Image_Kind(dos, has_pe ? pe : NFCINIT_LOADER_NULL, machine);
  }
  CloseHandle(file);
  return image;
}

/* Ends a load with error; the module, if any, goes. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Fail(Nfcinit_Dll* dll, int error) {
  if (dll->module != NFCINIT_LOADER_NULL) FreeLibrary(dll->module);
  if (dll->owned_antenna != NFCINIT_LOADER_NULL) FreeLibrary(dll->owned_antenna);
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
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Is_Host_Dll(Nfcinit_Dll* dll, const WCHAR* path) {
  dll->image = Nfcinit_Loader_Examine(path, &dll->machine);
  return dll->image == NFCINIT_LOADER_IMAGE;
}

/* The file of module, cut as Nfcinit_Loader_Copy cuts. */
NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Module_Path(HMODULE module, WCHAR* path) {
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0) {
    path[0] = 0;
  } else if (length >= MAX_PATH) {
    /* It filled the room: cut. */
    path[MAX_PATH - 4] = '.';
    path[MAX_PATH - 3] = '.';
    path[MAX_PATH - 2] = '.';
    path[MAX_PATH - 1] = 0;
  }
}

/* What a search found, whose path did not fit in MAX_PATH characters: to
 * gets its start, cut as Nfcinit_Loader_Copy cuts.  length: the room it
 * said it needed. */
NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Search_Cut(const WCHAR* name, DWORD length, WCHAR* to) {
  WCHAR* found = NFCINIT_LOADER_MEMORY_CAST(
      WCHAR*, HeapAlloc(GetProcessHeap(), 0, (length + 1) * sizeof(WCHAR)));
  to[0] = 0;
  if (found == NFCINIT_LOADER_NULL) return;
  if (SearchPathW(NFCINIT_LOADER_NULL, name, NFCINIT_LOADER_NULL, length + 1, found,
                  NFCINIT_LOADER_NULL) > 0)
    (void)Nfcinit_Loader_Copy(to, found);
  HeapFree(GetProcessHeap(), 0, found);
}

/* ANTINTERFACE.DLL as Windows looks for it on behalf of nfcinit.dll: beside
 * it first, then on the search path.  False when it is nowhere. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Find_Antenna(Nfcinit_Dll* dll) {
  int slash = -1;
  int i = 0;
  DWORD length = 0;
  for (i = 0; dll->wide_path[i] != 0; ++i)
    if (dll->wide_path[i] == '\\' || dll->wide_path[i] == '/') slash = i;
  if (slash >= 0 && slash + 17 < MAX_PATH) {
    (void)Nfcinit_Loader_Copy(dll->wide_antenna_path, dll->wide_path);
    Nfcinit_Loader_Copy_Ascii(dll->wide_antenna_path + slash + 1, "ANTINTERFACE.DLL");
    if (GetFileAttributesW(dll->wide_antenna_path) != INVALID_FILE_ATTRIBUTES) return 1;
  }
  length = SearchPathW(NFCINIT_LOADER_NULL, L"ANTINTERFACE.DLL", NFCINIT_LOADER_NULL, MAX_PATH,
                       dll->wide_antenna_path, NFCINIT_LOADER_NULL);
  if (length > 0 && length < MAX_PATH) return 1;
  dll->wide_antenna_path[0] = 0;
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
  if (!Nfcinit_Loader_Is_Host_Dll(dll, dll->wide_antenna_path))
    return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL);
  /* Windows refuses a DLL whose imports are missing from the DLL it needs. */
  if (dll->windows_error == ERROR_PROC_NOT_FOUND)
    return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_ANTENNA_WITHOUT_IMPORTS);
  return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_WINDOWS_ERROR);
#endif
}

/* path made full into to (MAX_PATH characters); false (and the path
 * refused) when it, or its full form, has MAX_PATH characters or more. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Full_Path(WCHAR* to, const WCHAR* path) {
  WCHAR native[MAX_PATH];
  WCHAR* full = NFCINIT_LOADER_NULL;
  DWORD length = 0;
  int i = 0;
  if (!Nfcinit_Loader_Copy(native, path)) {
    (void)Nfcinit_Loader_Copy(to, native);
    return 0;
  }
  for (i = 0; native[i] != 0; ++i)
    if (native[i] == '/') native[i] = '\\';
  length = GetFullPathNameW(native, MAX_PATH, to, NFCINIT_LOADER_NULL);
  if (length == 0) (void)Nfcinit_Loader_Copy(to, native);
  if (length < MAX_PATH) return 1;
  /* Its full form is too long: shown cut, as far as it goes. */
  (void)Nfcinit_Loader_Copy(to, native);
  full = NFCINIT_LOADER_MEMORY_CAST(WCHAR*,
                                    HeapAlloc(GetProcessHeap(), 0, (length + 1) * sizeof(WCHAR)));
  if (full != NFCINIT_LOADER_NULL) {
    if (GetFullPathNameW(native, length + 1, full, NFCINIT_LOADER_NULL) > 0)
      (void)Nfcinit_Loader_Copy(to, full);
    HeapFree(GetProcessHeap(), 0, full);
  }
  return 0;
}

/* Opens the file: a path is taken as it is (its ANTINTERFACE.DLL is looked
 * for beside it first); without one, Windows' usual search. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Open(Nfcinit_Dll* dll, const WCHAR* path) {
  DWORD length = 0;
  if (path != NFCINIT_LOADER_NULL && path[0] != 0) {
    dll->named = 1;
    if (!Nfcinit_Loader_Full_Path(dll->wide_path, path))
      return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_PATH_TOO_LONG);
    if (!Nfcinit_Loader_Is_Host_Dll(dll, dll->wide_path)) {
      return Nfcinit_Loader_Fail(dll, dll->image == NFCINIT_IMAGE_MISSING
                                          ? NFCINIT_LOAD_DLL_MISSING
                                          : NFCINIT_LOAD_NOT_A_32BIT_DLL);
    }
    dll->module =
        LoadLibraryExW(dll->wide_path, NFCINIT_LOADER_NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (dll->module == NFCINIT_LOADER_NULL) dll->windows_error = GetLastError();
  } else {
    dll->module = LoadLibraryW(NFCINIT_DLL_WIDE_NAME);
    if (dll->module != NFCINIT_LOADER_NULL) return NFCINIT_LOAD_OK;
    dll->windows_error = GetLastError();
    length = SearchPathW(NFCINIT_LOADER_NULL, NFCINIT_DLL_WIDE_NAME, NFCINIT_LOADER_NULL, MAX_PATH,
                         dll->wide_path, NFCINIT_LOADER_NULL);
    if (length >= MAX_PATH) {
      Nfcinit_Loader_Search_Cut(NFCINIT_DLL_WIDE_NAME, length, dll->wide_path);
      return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_PATH_TOO_LONG);
    }
    if (length == 0) {
      Nfcinit_Loader_Copy_Ascii(dll->wide_path, NFCINIT_DLL_NAME);
      return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_DLL_MISSING);
    }
    if (!Nfcinit_Loader_Is_Host_Dll(dll, dll->wide_path))
      return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_NOT_A_32BIT_DLL);
  }
  if (dll->module == NFCINIT_LOADER_NULL) return Nfcinit_Loader_Load_Failure(dll);
  return NFCINIT_LOAD_OK;
}

/* LoadLibrary takes a program too: what the loaded module is, from the
 * headers Windows mapped. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Module_Is_Host_Dll(Nfcinit_Dll* dll) {
  const unsigned char* dos = NFCINIT_LOADER_POINTER_CAST(const unsigned char*, dll->module);
  dll->image = Nfcinit_Loader_Image_Kind(dos, dos + Nfcinit_Loader_Little_Endian(dos + 0x3C, 4),
                                         &dll->machine);
  return dll->image == NFCINIT_LOADER_IMAGE;
}

/* Looks each operation up by name and by ordinal, which must agree. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Resolve(Nfcinit_Dll* dll, Nfcinit_Any_Function* found) {
  const int ordinals[NFCINIT_EXPORT_COUNT] = {NFCINIT_EXPORTS(NFCINIT_LOADER_ORDINAL_OF)};
  int i = 0;
  for (i = 0; i < NFCINIT_EXPORT_COUNT; ++i) {
    const int ordinal = ordinals[i];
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
    found[i] = NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Any_Function, by_name);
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
 * imports; Wine loads it and stops the program at the first call.  Either
 * way antenna_path names the one that came with it. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Check_Antenna(Nfcinit_Dll* dll) {
#if defined(_WIN64)
  /* No ANTINTERFACE.DLL in a 64-bit process: the helper's nfcinit.dll has it. */
  (void)dll;
  return NFCINIT_LOAD_OK;
#else
  dll->antenna = GetModuleHandleW(L"ANTINTERFACE.DLL");
  if (dll->antenna == NFCINIT_LOADER_NULL) return NFCINIT_LOAD_OK;
  Nfcinit_Loader_Module_Path(dll->antenna, dll->wide_antenna_path);
  if (dll->wide_antenna_path[0] == 0)
    Nfcinit_Loader_Copy_Ascii(dll->wide_antenna_path, "ANTINTERFACE.DLL");
  if (GetProcAddress(dll->antenna, NFCINIT_ANT_SEND_IMPORT) != NFCINIT_LOADER_NULL &&
      GetProcAddress(dll->antenna, NFCINIT_ANT_RECV_IMPORT) != NFCINIT_LOADER_NULL)
    return NFCINIT_LOAD_OK;
  return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_ANTENNA_WITHOUT_IMPORTS);
#endif
}

NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Ansi(char* to, const WCHAR* from) {
  if (from[0] == 0 || WideCharToMultiByte(CP_ACP, 0, from, -1, to, MAX_PATH, NFCINIT_LOADER_NULL,
                                          NFCINIT_LOADER_NULL) == 0)
    to[0] = '\0';
}

#if !defined(_WIN64)
/* Whether the last part of path is name, ignoring the case of ASCII letters,
 * as Windows compares module names. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Named(const WCHAR* path, const char* name) {
  int start = 0;
  int i = 0;
  for (i = 0; path[i] != 0; ++i)
    if (path[i] == '\\' || path[i] == '/') start = i + 1;
  for (i = 0; name[i] != '\0'; ++i) {
    WCHAR c = path[start + i];
    if (c >= 'a' && c <= 'z') c = (WCHAR)(c - 'a' + 'A');
    if (c != (WCHAR)(unsigned char)name[i]) return 0;
  }
  return path[start + i] == 0;
}

/* The ANTINTERFACE.DLL that NFCINIT_ANTENNA names, loaded by its full path
 * before nfcinit.dll (its own DLLs are looked for beside it first); nothing
 * when the variable is unset or empty.  It must be a 32-bit DLL named
 * ANTINTERFACE.DLL that exports Ant_Send and Ant_Recv as nfcinit.dll
 * imports them. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Load_Named_Antenna(Nfcinit_Dll* dll) {
  WCHAR named[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(NFCINIT_ANTENNA_WIDE_VARIABLE, named, MAX_PATH);
  if (length == 0) return NFCINIT_LOAD_OK;
  dll->antenna_named = 1;
  if (length >= MAX_PATH) {
    /* Too long for the room: its start is shown, cut. */
    WCHAR* whole = NFCINIT_LOADER_MEMORY_CAST(
        WCHAR*, HeapAlloc(GetProcessHeap(), 0, (SIZE_T)(length + 1) * sizeof(WCHAR)));
    dll->wide_antenna_path[0] = 0;
    if (whole != NFCINIT_LOADER_NULL) {
      if (GetEnvironmentVariableW(NFCINIT_ANTENNA_WIDE_VARIABLE, whole, length + 1) > 0)
        (void)Nfcinit_Loader_Copy(dll->wide_antenna_path, whole);
      HeapFree(GetProcessHeap(), 0, whole);
    }
    return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_PATH_TOO_LONG);
  }
  if (!Nfcinit_Loader_Full_Path(dll->wide_antenna_path, named))
    return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_PATH_TOO_LONG);
  if (!Nfcinit_Loader_Is_Host_Dll(dll, dll->wide_antenna_path)) {
    return Nfcinit_Loader_Fail(dll, dll->image == NFCINIT_IMAGE_MISSING
                                        ? NFCINIT_LOAD_ANTENNA_MISSING
                                        : NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL);
  }
  dll->image = NFCINIT_IMAGE_MISSING;
  if (!Nfcinit_Loader_Named(dll->wide_antenna_path, "ANTINTERFACE.DLL"))
    return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_ANTENNA_MISNAMED);
  dll->owned_antenna =
      LoadLibraryExW(dll->wide_antenna_path, NFCINIT_LOADER_NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (dll->owned_antenna == NFCINIT_LOADER_NULL) {
    dll->windows_error = GetLastError();
    return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_WINDOWS_ERROR);
  }
  if (GetProcAddress(dll->owned_antenna, NFCINIT_ANT_SEND_IMPORT) == NFCINIT_LOADER_NULL ||
      GetProcAddress(dll->owned_antenna, NFCINIT_ANT_RECV_IMPORT) == NFCINIT_LOADER_NULL)
    return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_ANTENNA_WITHOUT_IMPORTS);
  return NFCINIT_LOAD_OK;
}
#endif

NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Load(Nfcinit_Dll* dll, const WCHAR* path) {
  Nfcinit_Any_Function found[NFCINIT_EXPORT_COUNT] = {NFCINIT_LOADER_NULL};
#if !defined(_WIN64)
  if (Nfcinit_Loader_Load_Named_Antenna(dll) != NFCINIT_LOAD_OK) return dll->error;
#endif
  if (Nfcinit_Loader_Open(dll, path) != NFCINIT_LOAD_OK) return dll->error;
  Nfcinit_Loader_Module_Path(dll->module, dll->wide_path);
  if (!Nfcinit_Loader_Module_Is_Host_Dll(dll))
    return Nfcinit_Loader_Fail(dll, NFCINIT_LOAD_NOT_A_32BIT_DLL);
  dll->image = NFCINIT_IMAGE_MISSING;
  dll->machine = 0;
  if (Nfcinit_Loader_Resolve(dll, found) != NFCINIT_LOAD_OK) return dll->error;
  if (Nfcinit_Loader_Check_Antenna(dll) != NFCINIT_LOAD_OK) return dll->error;
  Nfcinit_Loader_Set_Operations(dll, found);
  dll->loaded_into = dll;
  return NFCINIT_LOAD_OK;
}

/* Unloads nfcinit.dll (and with it, when nothing else holds it, its
 * ANTINTERFACE.DLL, the one NFCINIT_ANTENNA named included) and clears dll.  Harmless on a dll that
 * is not loaded. */
NFCINIT_LOADER_FUNCTION void Nfcinit_Unload(Nfcinit_Dll* dll) {
  if (dll->module != NFCINIT_LOADER_NULL) FreeLibrary(dll->module);
  if (dll->owned_antenna != NFCINIT_LOADER_NULL) FreeLibrary(dll->owned_antenna);
  Nfcinit_Loader_Clear(dll);
}

/* Loads nfcinit.dll into dll (which must not be null): from path, or with
 * path null (or "") by the usual search (beside the exe, system folders,
 * current folder, PATH).  A path must have fewer than MAX_PATH characters,
 * and so must its full form (NFCINIT_LOAD_PATH_TOO_LONG).
 * Returns NFCINIT_LOAD_OK, or an NFCINIT_LOAD_* code with the details in
 * dll; after a failure nothing stays loaded.
 * A dll that holds a load already is refused (NFCINIT_LOAD_ALREADY_LOADED):
 * its load stays as it was, and only its error changes.  Unloading it
 * instead could free a load that a copy of the struct (one returned by
 * value, say) still uses, when a new struct takes the old one's place. */
NFCINIT_LOADER_FUNCTION int Nfcinit_LoadW(Nfcinit_Dll* dll, const WCHAR* path) {
  int error = NFCINIT_LOAD_OK;
  if (Nfcinit_Loader_Holds_Load(dll)) {
    dll->error = NFCINIT_LOAD_ALREADY_LOADED;
    return dll->error;
  }
  Nfcinit_Loader_Clear(dll);
  error = Nfcinit_Loader_Load(dll, path);
  Nfcinit_Loader_Ansi(dll->path, dll->wide_path);
  Nfcinit_Loader_Ansi(dll->antenna_path, dll->wide_antenna_path);
  return error;
}

/* As Nfcinit_LoadW, for a path in the ANSI code page.  A folder whose name
 * that code page cannot hold loads only through Nfcinit_LoadW. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Load(Nfcinit_Dll* dll, const char* path) {
  WCHAR fits[MAX_PATH];
  WCHAR* wide = fits;
  int length = 0;
  int error = NFCINIT_LOAD_OK;
  if (path == NFCINIT_LOADER_NULL || path[0] == '\0')
    return Nfcinit_LoadW(dll, NFCINIT_LOADER_NULL);
  /* Whole, however long, so that Nfcinit_LoadW sees a path too long. */
  length = MultiByteToWideChar(CP_ACP, 0, path, -1, NFCINIT_LOADER_NULL, 0);
  if (length > MAX_PATH)
    wide = NFCINIT_LOADER_MEMORY_CAST(
        WCHAR*, HeapAlloc(GetProcessHeap(), 0, (SIZE_T)length * sizeof(WCHAR)));
  if (length == 0) {
    /* Nothing Windows can convert names a file. */
    Nfcinit_Loader_Copy_Ascii(fits, "?");
  } else if (wide == NFCINIT_LOADER_NULL) {
    /* No room even to convert it: far too long.  Its start is shown. */
    wide = fits;
    (void)MultiByteToWideChar(CP_ACP, 0, path, MAX_PATH - 1, fits, MAX_PATH - 1);
    fits[MAX_PATH - 1] = '.';
  } else {
    (void)MultiByteToWideChar(CP_ACP, 0, path, -1, wide, length);
  }
  error = Nfcinit_LoadW(dll, wide);
  if (wide != fits) HeapFree(GetProcessHeap(), 0, wide);
  return error;
}

/* Building the lines of Nfcinit_Load_MessageW. */
typedef struct Nfcinit_Loader_Text {
  WCHAR* text;
  int room;
  int length;
} Nfcinit_Loader_Text;

NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Add(Nfcinit_Loader_Text* out, const WCHAR* part) {
  int i = 0;
  for (i = 0; part[i] != 0 && out->length < out->room - 1; ++i) out->text[out->length++] = part[i];
  out->text[out->length] = 0;
}

NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Add_Ascii(Nfcinit_Loader_Text* out, const char* part) {
  int i = 0;
  for (i = 0; part[i] != '\0' && out->length < out->room - 1; ++i)
    out->text[out->length++] = (WCHAR)(unsigned char)part[i];
  out->text[out->length] = 0;
}

/* value in decimal, or in four hexadecimal digits after 0x. */
NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Add_Number(Nfcinit_Loader_Text* out,
                                                       unsigned long value, int hex) {
  char digits[16];
  char text[16];
  int count = 0;
  int i = 0;
  const unsigned long base = hex ? 16UL : 10UL;
  do {
    digits[count++] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value > 0 || (hex && count < 4));
  for (i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  text[count] = '\0';
  if (hex) Nfcinit_Loader_Add_Ascii(out, "0x");
  Nfcinit_Loader_Add_Ascii(out, text);
}

/* The program's own file name, as the lines call it. */
NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Add_Host(Nfcinit_Loader_Text* out) {
  WCHAR host[MAX_PATH];
  int name = 0;
  int i = 0;
  Nfcinit_Loader_Module_Path(NFCINIT_LOADER_NULL, host);
  for (i = 0; host[i] != 0; ++i)
    if (host[i] == '\\' || host[i] == '/') name = i + 1;
  if (host[name] != 0)
    Nfcinit_Loader_Add(out, host + name);
  else
    Nfcinit_Loader_Add_Ascii(out, "the program");
}

/* "PATH is a 64-bit (x64) DLL, but host.exe is 32-bit; use the 32-bit
 * NAME" and the like: the file at path is there, but is no DLL of the
 * host's machine. */
NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Add_Unusable_Kind(Nfcinit_Loader_Text* out,
                                                              const Nfcinit_Dll* dll,
                                                              const char* name) {
  switch (dll->image) {
    case NFCINIT_IMAGE_FOLDER:
      Nfcinit_Loader_Add_Ascii(out, " is a folder, not a DLL; ");
      if (dll->named && dll->error == NFCINIT_LOAD_NOT_A_32BIT_DLL) {
        Nfcinit_Loader_Add_Ascii(out, "give the path of " NFCINIT_DLL_NAME " itself");
      } else if (dll->error == NFCINIT_LOAD_NOT_A_32BIT_DLL) {
        /* Found by the search, so it stands where the DLL should be. */
        Nfcinit_Loader_Add_Ascii(out, "move it away from there");
      } else {
        Nfcinit_Loader_Add_Ascii(out, "use the " NFCINIT_LOADER_BITS " ");
        Nfcinit_Loader_Add_Ascii(out, name);
      }
      return;
    case NFCINIT_IMAGE_PROGRAM:
      Nfcinit_Loader_Add_Ascii(out, " is a program, not a DLL");
      break;
    case NFCINIT_IMAGE_OTHER_MACHINE:
      Nfcinit_Loader_Add_Ascii(out, " is ");
      if (dll->machine == NFCINIT_MACHINE_AMD64) {
        Nfcinit_Loader_Add_Ascii(out, "a 64-bit (x64) DLL");
      } else if (dll->machine == NFCINIT_MACHINE_I386) {
        Nfcinit_Loader_Add_Ascii(out, "a 32-bit (x86) DLL");
      } else if (dll->machine == NFCINIT_MACHINE_ARM64) {
        Nfcinit_Loader_Add_Ascii(out, "a 64-bit (ARM64) DLL");
      } else if (dll->machine == 0x01C4) {
        Nfcinit_Loader_Add_Ascii(out, "an ARM DLL");
      } else {
        Nfcinit_Loader_Add_Ascii(out, "a DLL for machine ");
        Nfcinit_Loader_Add_Number(out, dll->machine, 1);
      }
      Nfcinit_Loader_Add_Ascii(out, ", but ");
      Nfcinit_Loader_Add_Host(out);
      Nfcinit_Loader_Add_Ascii(out, " is " NFCINIT_LOADER_BITS);
      break;
    default:
      Nfcinit_Loader_Add_Ascii(out, " is not a DLL at all");
      break;
  }
  Nfcinit_Loader_Add_Ascii(out, "; use the " NFCINIT_LOADER_BITS " ");
  Nfcinit_Loader_Add_Ascii(out, name);
}

NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Add_Unusable(Nfcinit_Loader_Text* out,
                                                         const Nfcinit_Dll* dll, const WCHAR* path,
                                                         const char* name) {
  Nfcinit_Loader_Add(out, path);
  Nfcinit_Loader_Add_Unusable_Kind(out, dll, name);
}

/* "Access is denied (error 5)": Windows' text for code, and the code. */
NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Add_Windows_Error(Nfcinit_Loader_Text* out,
                                                              unsigned long code) {
  WCHAR text[256];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                NFCINIT_LOADER_NULL, code, 0, text, 256, NFCINIT_LOADER_NULL);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == '.' || text[length - 1] == ' '))
    --length;
  text[length] = 0;
  if (length > 0)
    Nfcinit_Loader_Add(out, text);
  else
    Nfcinit_Loader_Add_Ascii(out, "Windows error");
  Nfcinit_Loader_Add_Ascii(out, " (error ");
  Nfcinit_Loader_Add_Number(out, code, 0);
  Nfcinit_Loader_Add_Ascii(out, ")");
}

#if !defined(_WIN64)
/* The line of a load that stopped at the ANTINTERFACE.DLL that
 * NFCINIT_ANTENNA names, before nfcinit.dll was looked for (so path is
 * empty); false for any other load. */
NFCINIT_LOADER_FUNCTION int Nfcinit_Loader_Add_Named_Antenna_Failure(Nfcinit_Loader_Text* out,
                                                                     const Nfcinit_Dll* dll) {
  if (!dll->antenna_named || dll->error == NFCINIT_LOAD_OK || dll->wide_path[0] != 0) return 0;
  Nfcinit_Loader_Add(out, dll->wide_antenna_path);
  Nfcinit_Loader_Add_Ascii(out, " (named by " NFCINIT_ANTENNA_VARIABLE ")");
  switch (dll->error) {
    case NFCINIT_LOAD_ANTENNA_MISSING:
      Nfcinit_Loader_Add_Ascii(out, " was not found; give the full path of the module's own ");
      Nfcinit_Loader_Add_Ascii(out, "ANTINTERFACE.DLL");
      break;
    case NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL:
      Nfcinit_Loader_Add_Unusable_Kind(out, dll, "ANTINTERFACE.DLL");
      break;
    case NFCINIT_LOAD_ANTENNA_MISNAMED:
      Nfcinit_Loader_Add_Ascii(out, " is not called ANTINTERFACE.DLL, the name nfcinit.dll ");
      Nfcinit_Loader_Add_Ascii(out, "imports; name the module's own ANTINTERFACE.DLL");
      break;
    case NFCINIT_LOAD_ANTENNA_WITHOUT_IMPORTS:
      Nfcinit_Loader_Add_Ascii(out, " does not export Ant_Send and Ant_Recv as nfcinit.dll ");
      Nfcinit_Loader_Add_Ascii(out, "imports them (" NFCINIT_ANT_SEND_IMPORT ", ");
      Nfcinit_Loader_Add_Ascii(out, NFCINIT_ANT_RECV_IMPORT "); it is not the antenna ");
      Nfcinit_Loader_Add_Ascii(out, "interface nfcinit.dll needs");
      break;
    case NFCINIT_LOAD_WINDOWS_ERROR:
      Nfcinit_Loader_Add_Ascii(out, " cannot be loaded: ");
      Nfcinit_Loader_Add_Windows_Error(out, dll->windows_error);
      break;
    case NFCINIT_LOAD_PATH_TOO_LONG:
      Nfcinit_Loader_Add_Ascii(out, " is too long: the path of ANTINTERFACE.DLL must have fewer ");
      Nfcinit_Loader_Add_Ascii(out, "than 260 characters");
      break;
    default:
      Nfcinit_Loader_Add_Ascii(out, ": ");
      Nfcinit_Loader_Add_Ascii(out, Nfcinit_Load_Error_Text(dll->error));
      break;
  }
  return 1;
}
#endif

/* The one line a host prints about the load of dll, as nfcinit.exe does:
 * which DLL is wrong and how, with the path it is about, and what to do
 * about it; after a load, which nfcinit.dll and which ANTINTERFACE.DLL it
 * loaded.  In UTF-16 (Nfcinit_Load_MessageW) or the ANSI code page
 * (Nfcinit_Load_Message), no newline; text has room for room characters
 * (NFCINIT_LOAD_MESSAGE_SIZE is always enough) and is cut to fit.  Returns
 * the length of the text.
 *
 *   C:\app\nfcinit.dll is loaded, with C:\app\ANTINTERFACE.DLL
 *   C:\app\nfcinit.dll is a folder, not a DLL; move it away from there
 *   C:\app\ANTINTERFACE.DLL is a 64-bit (x64) DLL, but host.exe is 32-bit;
 *     use the 32-bit ANTINTERFACE.DLL
 */
NFCINIT_LOADER_FUNCTION int Nfcinit_Load_MessageW(const Nfcinit_Dll* dll, WCHAR* text, int room) {
  Nfcinit_Loader_Text out;
  out.text = text;
  out.room = room;
  out.length = 0;
  if (room <= 0) return 0;
  text[0] = 0;
#if !defined(_WIN64)
  if (Nfcinit_Loader_Add_Named_Antenna_Failure(&out, dll)) return out.length;
#endif
  switch (dll->error) {
    case NFCINIT_LOAD_OK:
      Nfcinit_Loader_Add(&out, dll->wide_path);
      Nfcinit_Loader_Add_Ascii(&out, " is loaded");
      if (dll->wide_antenna_path[0] != 0) {
        Nfcinit_Loader_Add_Ascii(&out, ", with ");
        Nfcinit_Loader_Add(&out, dll->wide_antenna_path);
        if (dll->antenna_named)
          Nfcinit_Loader_Add_Ascii(&out, " (named by " NFCINIT_ANTENNA_VARIABLE ")");
      }
      break;
    case NFCINIT_LOAD_DLL_MISSING:
      if (dll->named) {
        Nfcinit_Loader_Add(&out, dll->wide_path);
        Nfcinit_Loader_Add_Ascii(&out, " does not exist; give the path of " NFCINIT_DLL_NAME);
        break;
      }
      Nfcinit_Loader_Add_Ascii(&out, NFCINIT_DLL_NAME " was not found beside ");
      Nfcinit_Loader_Add_Host(&out);
      Nfcinit_Loader_Add_Ascii(&out, ", in the current folder or on PATH; put it beside ");
      Nfcinit_Loader_Add_Host(&out);
      break;
    case NFCINIT_LOAD_NOT_A_32BIT_DLL:
      Nfcinit_Loader_Add_Unusable(&out, dll, dll->wide_path, NFCINIT_DLL_NAME);
      break;
#if !defined(_WIN64)
    /* A 64-bit host loads no ANTINTERFACE.DLL: nfcinit.dll does, in the
     * helper. */
    case NFCINIT_LOAD_ANTENNA_MISSING:
      Nfcinit_Loader_Add(&out, dll->wide_path);
      Nfcinit_Loader_Add_Ascii(&out,
                               " needs ANTINTERFACE.DLL, which was not found beside it, beside ");
      Nfcinit_Loader_Add_Host(&out);
      Nfcinit_Loader_Add_Ascii(&out, " or on PATH; install the antenna interface that comes with ");
      Nfcinit_Loader_Add_Ascii(&out,
                               "the module (to try nfcinit without one, use the simulated one ");
      Nfcinit_Loader_Add_Ascii(&out, "from devtools\\simulated-antenna)");
      break;
    case NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL:
      Nfcinit_Loader_Add_Unusable(&out, dll, dll->wide_antenna_path, "ANTINTERFACE.DLL");
      break;
    case NFCINIT_LOAD_ANTENNA_WITHOUT_IMPORTS:
      Nfcinit_Loader_Add(&out, dll->wide_antenna_path);
      Nfcinit_Loader_Add_Ascii(&out, " does not export Ant_Send and Ant_Recv as nfcinit.dll ");
      Nfcinit_Loader_Add_Ascii(&out, "imports them (" NFCINIT_ANT_SEND_IMPORT ", ");
      Nfcinit_Loader_Add_Ascii(&out, NFCINIT_ANT_RECV_IMPORT "); it is not the antenna ");
      Nfcinit_Loader_Add_Ascii(&out, "interface nfcinit.dll needs");
      break;
#endif
    case NFCINIT_LOAD_EXPORT_MISSING:
    case NFCINIT_LOAD_ORDINAL_MISMATCH:
      Nfcinit_Loader_Add(&out, dll->wide_path);
      if (dll->error == NFCINIT_LOAD_EXPORT_MISSING) {
        Nfcinit_Loader_Add_Ascii(&out, " has no export ");
        Nfcinit_Loader_Add_Ascii(&out,
                                 dll->export_name != NFCINIT_LOADER_NULL ? dll->export_name : "");
        Nfcinit_Loader_Add_Ascii(&out,
                                 ": it is not " NFCINIT_DLL_NAME ", or not one with all six ");
        Nfcinit_Loader_Add_Ascii(&out, "operations");
      } else {
        Nfcinit_Loader_Add_Ascii(&out, ": ");
        Nfcinit_Loader_Add_Ascii(&out,
                                 dll->export_name != NFCINIT_LOADER_NULL ? dll->export_name : "");
        Nfcinit_Loader_Add_Ascii(&out, " and ordinal ");
        Nfcinit_Loader_Add_Number(&out, (unsigned long)dll->ordinal, 0);
        Nfcinit_Loader_Add_Ascii(&out, " lead to different functions: it is not " NFCINIT_DLL_NAME);
      }
      Nfcinit_Loader_Add_Ascii(&out, "; install " NFCINIT_DLL_NAME " beside ");
      Nfcinit_Loader_Add_Host(&out);
      break;
    case NFCINIT_LOAD_WINDOWS_ERROR:
      Nfcinit_Loader_Add_Ascii(&out, "cannot load ");
      Nfcinit_Loader_Add(&out, dll->wide_path);
      if (dll->wide_antenna_path[0] != 0) {
        Nfcinit_Loader_Add_Ascii(&out, " (with ");
        Nfcinit_Loader_Add(&out, dll->wide_antenna_path);
        Nfcinit_Loader_Add_Ascii(&out, ")");
      }
      Nfcinit_Loader_Add_Ascii(&out, ": ");
      Nfcinit_Loader_Add_Windows_Error(&out, dll->windows_error);
      break;
    case NFCINIT_LOAD_ALREADY_LOADED:
      Nfcinit_Loader_Add(&out, dll->wide_path);
      Nfcinit_Loader_Add_Ascii(&out, " is loaded into this Nfcinit_Dll already; call ");
      Nfcinit_Loader_Add_Ascii(&out, "Nfcinit_Unload before loading into it again");
      break;
    case NFCINIT_LOAD_PATH_TOO_LONG:
      Nfcinit_Loader_Add(&out, dll->wide_path);
      Nfcinit_Loader_Add_Ascii(&out,
                               " is too long: the path of " NFCINIT_DLL_NAME " must have fewer ");
      Nfcinit_Loader_Add_Ascii(&out, "than 260 characters");
      break;
    default:
      Nfcinit_Loader_Add_Ascii(&out, Nfcinit_Load_Error_Text(dll->error));
      Nfcinit_Loader_Add_Ascii(&out, ": ");
      Nfcinit_Loader_Add(&out, dll->wide_path);
      break;
  }
  return out.length;
}

NFCINIT_LOADER_FUNCTION int Nfcinit_Load_Message(const Nfcinit_Dll* dll, char* text, int room) {
  WCHAR wide[NFCINIT_LOAD_MESSAGE_SIZE];
  int length = 0;
  if (room <= 0) return 0;
  (void)Nfcinit_Load_MessageW(dll, wide, NFCINIT_LOAD_MESSAGE_SIZE);
  length = WideCharToMultiByte(CP_ACP, 0, wide, -1, text, room, NFCINIT_LOADER_NULL,
                               NFCINIT_LOADER_NULL);
  if (length == 0) {
    /* No room for all of it: what fits, character by character. */
    int fitting = room - 1;
    while (fitting > 0 &&
           (length = WideCharToMultiByte(CP_ACP, 0, wide, fitting, text, room - 1,
                                         NFCINIT_LOADER_NULL, NFCINIT_LOADER_NULL)) == 0)
      --fitting;
    text[length] = '\0';
    return length;
  }
  return length - 1;
}

#endif
