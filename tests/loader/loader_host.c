/*
 * A host that knows nfcinit.dll only through nfcinit_loader.h.  Written in
 * the C that C89 and C++ share: the build compiles it as C89 (-std=c90
 * -pedantic) and, through loader_host.cpp, as C++.
 *
 *   loader_host session TRACE   nfcinit.dll beside the host, with the
 *                               simulated ANTINTERFACE.DLL: the whole
 *                               session, whose frames must be TRACE's
 *                               ">>> " and "<<< " lines; then unload and
 *                               reload
 *   loader_host failures CASES  each load error, from the fixture DLLs in
 *                               the case folders below CASES
 *                               (tests/fixtures)
 *   loader_host missing         no nfcinit.dll anywhere on the search path
 */
#include <stdio.h>
#include <string.h>

#include "nfcinit_loader.h"

static int passed = 0;
static int failed = 0;

/* Prints "file:line: Test failed: what (detail)" unless condition holds. */
static int check_at(const char* file, int line, int condition, const char* what,
                    const char* detail) {
  if (condition) {
    ++passed;
    return 1;
  }
  ++failed;
  printf("%s:%d: Test failed: %s%s%s%s\n", file, line, what, detail[0] != '\0' ? " (" : "", detail,
         detail[0] != '\0' ? ")" : "");
  fflush(stdout);
  return 0;
}

#define ok(condition, what) check_at(__FILE__, __LINE__, (condition), (what), "")

static int finish_checks(void) {
  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 && passed > 0 ? 0 : 1;
}

static int ends_with(const char* text, const char* end) {
  size_t text_length = strlen(text);
  size_t end_length = strlen(end);
  return text_length >= end_length && strcmp(text + text_length - end_length, end) == 0;
}

/* ---- the session ---- */

#define MAX_FRAMES 64
#define MAX_LINE 800

static char expected_frames[MAX_FRAMES][MAX_LINE];
static int expected_count = 0;
static char traced_frames[MAX_FRAMES][MAX_LINE];
static int traced_count = 0;

static int is_frame_line(const char* line) {
  return strncmp(line, ">>> ", 4) == 0 || strncmp(line, "<<< ", 4) == 0;
}

static void keep_frame(char frames[][MAX_LINE], int* count, const char* line) {
  size_t length = strlen(line);
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
  if (*count >= MAX_FRAMES || length >= MAX_LINE) {
    ok(0, "more frame lines than the host keeps");
    return;
  }
  memcpy(frames[*count], line, length);
  frames[*count][length] = '\0';
  ++*count;
}

static int read_expected_frames(const char* trace_path) {
  static char line[MAX_LINE];
  FILE* file = fopen(trace_path, "r");
  if (!check_at(__FILE__, __LINE__, file != NULL, "cannot open the recorded trace", trace_path))
    return 0;
  while (fgets(line, sizeof line, file) != NULL)
    if (is_frame_line(line)) keep_frame(expected_frames, &expected_count, line);
  fclose(file);
  return ok(expected_count > 0, "the recorded trace has no frames");
}

/* The simulated module's trace hook (a C name of its ANTINTERFACE.DLL). */
typedef void (*Trace_Sink)(const char* line, void* context);
typedef void (*Set_Trace_Function)(Trace_Sink sink, void* context);

static void collect_frame(const char* line, void* context) {
  (void)context;
  if (is_frame_line(line)) keep_frame(traced_frames, &traced_count, line);
}

static void check_all_unset(const Nfcinit_Dll* dll, int line) {
  check_at(__FILE__, line,
           dll->Find_Target == NULL && dll->DEP_REQ == NULL && dll->RLS_REQ == NULL &&
               dll->DSL_REQ == NULL && dll->WUP_REQ == NULL && dll->Target == NULL &&
               dll->module == NULL,
           "operations or module left set", "");
  check_at(__FILE__, line, GetModuleHandleA("nfcinit.dll") == NULL, "nfcinit.dll still loaded", "");
  check_at(__FILE__, line, GetModuleHandleA("ANTINTERFACE.DLL") == NULL,
           "ANTINTERFACE.DLL still loaded", "");
}

static void check_target_copy(const unsigned char* out) {
  static const unsigned char reply[17] = {0x11, 0x00, 0x00, 0x00, 0x01, 0x04, 0xa1, 0xb2, 0xc3,
                                          0xd4, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  int i = 0;
  int untouched = 1;
  ok(memcmp(out, reply, sizeof reply) == 0, "Target did not copy its 17-byte reply to out");
  for (i = (int)sizeof reply; i < 255; ++i)
    if (out[i] != 0x5a) untouched = 0;
  ok(untouched, "Target wrote past the reply's own length");
}

static void run_session(const Nfcinit_Dll* dll) {
  unsigned char out[255];
  unsigned char hello[5] = {0x68, 0x65, 0x6c, 0x6c, 0x6f};
  unsigned char world[5] = {0x77, 0x6f, 0x72, 0x6c, 0x64};
  memset(out, 0x5a, sizeof out);
  ok(dll->Find_Target(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL) == 0, "Find_Target did not succeed");
  ok(dll->Target(0, out) == 0, "Target did not succeed");
  check_target_copy(out);
  ok(dll->DEP_REQ(0, 0, 0, 0, sizeof hello, hello) == 0, "DEP_REQ (mode 0) did not succeed");
  ok(dll->DSL_REQ(0) == 0, "DSL_REQ did not succeed");
  ok(dll->WUP_REQ(0) == 0, "WUP_REQ did not succeed");
  ok(dll->DEP_REQ(0, 1, 0, 0, sizeof world, world) == 0, "DEP_REQ (mode 1) did not succeed");
  ok(dll->RLS_REQ(0, 0, 0) == 0, "RLS_REQ did not succeed");
}

static void compare_frames(void) {
  int i = 0;
  check_at(__FILE__, __LINE__, traced_count == expected_count,
           "the session traced another number of frames than the recorded trace", "");
  for (i = 0; i < traced_count && i < expected_count; ++i)
    check_at(__FILE__, __LINE__, strcmp(traced_frames[i], expected_frames[i]) == 0,
             traced_frames[i], expected_frames[i]);
}

static int session(const char* trace_path) {
  Nfcinit_Dll dll;
  Set_Trace_Function set_trace = NULL;
  int error = 0;
  if (!read_expected_frames(trace_path)) return finish_checks();
  error = Nfcinit_Load(&dll, NULL);
  if (!check_at(__FILE__, __LINE__, error == NFCINIT_LOAD_OK, "nfcinit.dll did not load",
                Nfcinit_Load_Error_Text(error)))
    return finish_checks();
  ok(ends_with(dll.path, "\\nfcinit.dll"), "path does not name the nfcinit.dll loaded");
  ok(dll.antenna != NULL, "the ANTINTERFACE.DLL loaded with nfcinit.dll is not known");
  set_trace =
      (Set_Trace_Function)(Nfcinit_Any_Function)GetProcAddress(dll.antenna, "Sim_Set_Trace");
  if (!ok(set_trace != NULL, "ANTINTERFACE.DLL is not the simulated module"))
    return finish_checks();
  set_trace(collect_frame, NULL);
  run_session(&dll);
  set_trace(NULL, NULL);
  compare_frames();

  Nfcinit_Unload(&dll);
  check_all_unset(&dll, __LINE__);
  /* A fresh load is a fresh module: no target found yet (status 0x22). */
  error = Nfcinit_Load(&dll, NULL);
  if (check_at(__FILE__, __LINE__, error == NFCINIT_LOAD_OK, "nfcinit.dll did not load again",
               Nfcinit_Load_Error_Text(error)))
    ok(dll.DSL_REQ(0) == 0x22, "after a reload DSL_REQ did not meet a fresh module");
  Nfcinit_Unload(&dll);
  Nfcinit_Unload(&dll);
  check_all_unset(&dll, __LINE__);
  return finish_checks();
}

/* ---- the failures ---- */

struct Failure_Case {
  int line;
  const char* dll; /* relative to the cases folder */
  int error;
  int image;
  unsigned short machine;
  const char* export_name;  /* for a missing or disagreeing export */
  const char* antenna_file; /* how antenna_path ends, for the antenna's faults */
  unsigned long windows_error;
};

static const struct Failure_Case failure_cases[] = {
    {__LINE__, "lonely\\nfcinit.dll", NFCINIT_LOAD_DLL_MISSING, NFCINIT_IMAGE_MISSING, 0, NULL,
     NULL, 0},
    {__LINE__, "x64-nfcinit\\nfcinit.dll", NFCINIT_LOAD_NOT_A_32BIT_DLL,
     NFCINIT_IMAGE_OTHER_MACHINE, NFCINIT_MACHINE_AMD64, NULL, NULL, 0},
    {__LINE__, "folder\\nfcinit.dll", NFCINIT_LOAD_NOT_A_32BIT_DLL, NFCINIT_IMAGE_FOLDER, 0, NULL,
     NULL, 0},
    {__LINE__, "text\\nfcinit.dll", NFCINIT_LOAD_NOT_A_32BIT_DLL, NFCINIT_IMAGE_NOT_WINDOWS, 0,
     NULL, NULL, 0},
    {__LINE__, "program\\nfcinit.dll", NFCINIT_LOAD_NOT_A_32BIT_DLL, NFCINIT_IMAGE_PROGRAM,
     NFCINIT_MACHINE_I386, NULL, NULL, 0},
    {__LINE__, "no-antenna\\nfcinit.dll", NFCINIT_LOAD_ANTENNA_MISSING, NFCINIT_IMAGE_MISSING, 0,
     NULL, NULL, ERROR_MOD_NOT_FOUND},
    {__LINE__, "x64-antenna\\nfcinit.dll", NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL,
     NFCINIT_IMAGE_OTHER_MACHINE, NFCINIT_MACHINE_AMD64, NULL, "\\x64-antenna\\ANTINTERFACE.DLL",
     0},
    {__LINE__, "c-named-antenna\\nfcinit.dll", NFCINIT_LOAD_ANTENNA_WITHOUT_IMPORTS,
     NFCINIT_IMAGE_MISSING, 0, NULL, "\\c-named-antenna\\ANTINTERFACE.DLL", 0},
    {__LINE__, "no-target\\nfcinit.dll", NFCINIT_LOAD_EXPORT_MISSING, NFCINIT_IMAGE_MISSING, 0,
     NFCINIT_TARGET_EXPORT, NULL, 0},
    {__LINE__, "swapped-ordinals\\nfcinit.dll", NFCINIT_LOAD_ORDINAL_MISMATCH,
     NFCINIT_IMAGE_MISSING, 0, NFCINIT_DSL_REQ_EXPORT, NULL, 0},
    {__LINE__, "refusing\\nfcinit.dll", NFCINIT_LOAD_WINDOWS_ERROR, NFCINIT_IMAGE_MISSING, 0, NULL,
     NULL, ERROR_DLL_INIT_FAILED},
};

static int upper_equal(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = (char)(*a >= 'a' && *a <= 'z' ? *a - 'a' + 'A' : *a);
    char y = (char)(*b >= 'a' && *b <= 'z' ? *b - 'a' + 'A' : *b);
    if (x != y) return 0;
  }
  return *a == *b;
}

static void check_failure(const char* cases, const struct Failure_Case* row) {
  char path[MAX_PATH];
  char detail[2 * MAX_PATH];
  const char* text = NULL;
  Nfcinit_Dll dll;
  int error = 0;
  sprintf(path, "%s\\%s", cases, row->dll);
  error = Nfcinit_Load(&dll, path);
  text = Nfcinit_Load_Error_Text(error);
  sprintf(detail, "%s: code %d, \"%s\"", row->dll, error, text);
  check_at(__FILE__, row->line, error == row->error && dll.error == error, "wrong load result",
           detail);
  check_at(__FILE__, row->line, strchr(text, '\n') == NULL && strlen(text) > 20,
           "the error text is not one line", detail);
  check_at(__FILE__, row->line, ends_with(dll.path, row->dll), "path does not name nfcinit.dll",
           dll.path);
  sprintf(detail, "%s: image %d, machine 0x%04x", row->dll, dll.image, dll.machine);
  check_at(__FILE__, row->line, dll.image == row->image && dll.machine == row->machine,
           "wrong image or machine", detail);
  check_at(__FILE__, row->line,
           row->export_name == NULL
               ? dll.export_name == NULL
               : dll.export_name != NULL && strcmp(dll.export_name, row->export_name) == 0 &&
                     strcmp(Nfcinit_Export_Name(dll.ordinal), row->export_name) == 0,
           "wrong export named", row->dll);
  check_at(__FILE__, row->line,
           row->antenna_file == NULL ||
               upper_equal(dll.antenna_path + strlen(dll.antenna_path) - strlen(row->antenna_file),
                           row->antenna_file),
           "antenna_path does not name the ANTINTERFACE.DLL at fault", dll.antenna_path);
  sprintf(detail, "%s: GetLastError %lu", row->dll, dll.windows_error);
  check_at(__FILE__, row->line, row->windows_error == 0 || dll.windows_error == row->windows_error,
           "wrong Windows error", detail);
  check_all_unset(&dll, row->line);
}

static int failures(const char* cases) {
  size_t i = 0;
  int code = 0;
  for (i = 0; i < sizeof failure_cases / sizeof failure_cases[0]; ++i)
    check_failure(cases, &failure_cases[i]);
  /* Every code has its text; an unknown one says so. */
  for (code = NFCINIT_LOAD_OK; code <= NFCINIT_LOAD_WINDOWS_ERROR; ++code)
    ok(strcmp(Nfcinit_Load_Error_Text(code), Nfcinit_Load_Error_Text(-1)) != 0,
       "a load result without a text of its own");
  return finish_checks();
}

static int missing(void) {
  Nfcinit_Dll dll;
  const int error = Nfcinit_Load(&dll, NULL);
  ok(error == NFCINIT_LOAD_DLL_MISSING, "a load without any nfcinit.dll did not say so");
  ok(strcmp(dll.path, "nfcinit.dll") == 0, "path does not say which DLL was looked for");
  check_all_unset(&dll, __LINE__);
  return finish_checks();
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "session") == 0) return session(argv[2]);
  if (argc == 3 && strcmp(argv[1], "failures") == 0) return failures(argv[2]);
  if (argc == 2 && strcmp(argv[1], "missing") == 0) return missing();
  printf("usage: loader_host session TRACE | failures CASES | missing\n");
  return 1;
}
