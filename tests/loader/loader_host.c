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
 *                               (and loading twice leaks nothing); and
 *                               from a folder outside the ANSI code page,
 *                               through Nfcinit_LoadW
 *   loader_host failures CASES  each load error and its message, from the
 *                               fixture DLLs in the case folders below
 *                               CASES (tests/fixtures); paths too long
 *   loader_host missing         no nfcinit.dll anywhere on the search path
 *   loader_host antenna CASES   NFCINIT_ANTENNA: the module's own
 *                               ANTINTERFACE.DLL named by its path, away
 *                               from nfcinit.dll (CASES\\no-antenna), and
 *                               each way that file can be unusable
 */
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "nfcinit_loader.h"

/* Runs one mode per process, picked by the first argument, and counts each check in two totals
   that finish_checks turns into the exit status. A failed check is printed and the run goes on,
   except where later steps would have nothing to work on. The session reads the recorded frames
   into one table, gathers the traced ones into another through a callback, and compares the two by
   index. The failure modes walk tables whose rows carry their own line number, so that a failure
   points at its row. After its unloads or failed loads each mode checks that nothing stays loaded,
   since a leftover module would falsify the next load. */
static int passed = 0;
static int failed = 0;

/* Prints "file:line: Test failed: what (detail)" unless condition holds. */
static int check_at(const char* file, int line, int condition, const char* what,
                    const char* detail) {
  /* The result is handed back, so a caller can stop when later steps need what was checked. */
  if (condition) {
    ++passed;
    return 1;
  }
  ++failed;
  /* The brackets are printed only around a detail that has text. The first character is read
     without a test for NULL, so a caller with nothing to add passes "". */
  printf("%s:%d: Test failed: %s%s%s%s\n", file, line, what, detail[0] != '\0' ? " (" : "", detail,
         detail[0] != '\0' ? ")" : "");
  /* Flushed at once, so that the message is not lost in the buffer if a later call into a DLL ends
     the process. */
  fflush(stdout);
  return 0;
}

/* A macro, so that __LINE__ is the line of the check itself. Helpers and table rows call check_at
   with the line of their caller or row instead. */
#define ok(condition, what) check_at(__FILE__, __LINE__, (condition), (what), "")

static int finish_checks(void) {
  printf("%d passed, %d failed\n", passed, failed);
  /* A run that passed no check at all counts as failed too, so a mode that did nothing cannot look
     like a success. */
  return failed == 0 && passed > 0 ? 0 : 1;
}

/* The lengths are compared first, as text + text_length - end_length would otherwise point before
   the start of a shorter text. */
static int ends_with(const char* text, const char* end) {
  size_t text_length = strlen(text);
  size_t end_length = strlen(end);
  return text_length >= end_length && strcmp(text + text_length - end_length, end) == 0;
}

/* Compares without regard to case, as Windows does with file names, but folds only a to z. The
   loop stops at the end of the shorter text, and the last comparison then tells "ab" from "abc":
   there '\0' meets 'c'. */
static int upper_equal(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = (char)(*a >= 'a' && *a <= 'z' ? *a - 'a' + 'A' : *a);
    char y = (char)(*b >= 'a' && *b <= 'z' ? *b - 'a' + 'A' : *b);
    if (x != y) return 0;
  }
  return *a == *b;
}

static int upper_ends_with(const char* text, const char* end) {
  size_t text_length = strlen(text);
  size_t end_length = strlen(end);
  return text_length >= end_length && upper_equal(text + text_length - end_length, end);
}

static int starts_with(const char* text, const char* start) {
  return strncmp(text, start, strlen(start)) == 0;
}

/* The file name of this host, as the load messages call it. */
static const char* host_name(void) {
  /* Static because the returned name points into it. Later calls write the same path again, so
     pointers from earlier calls keep their meaning. */
  static char path[MAX_PATH];
  const char* name = path;
  const char* at = path;
  GetModuleFileNameA(NULL, path, MAX_PATH);
  /* Each backslash moves name on, so it ends after the last one; a path without any is returned
     whole. */
  for (at = path; *at != '\0'; ++at)
    if (*at == '\\') name = at + 1;
  return name;
}

/* Nfcinit_Load_Message as a host prints it: one line, which must hold
 * what; the text in detail. */
static const char* check_message(const Nfcinit_Dll* dll, int line, const char* what, char* detail) {
  /* Static because it is returned: the next call overwrites it, so a caller must be done with one
     message before it asks for another. */
  static char message[NFCINIT_LOAD_MESSAGE_SIZE];
  const int length = Nfcinit_Load_Message(dll, message, sizeof message);
  /* The returned length must be that of the text, and a text of 20 characters or fewer is taken as
     no real message. A line feed would break the promise of one line. */
  check_at(__FILE__, line,
           length == (int)strlen(message) && length > 20 && strchr(message, '\n') == NULL,
           "the load message is not one line", message);
  check_at(__FILE__, line, strstr(message, what) != NULL, what, message);
  if (detail != NULL) strcpy(detail, message);
  return message;
}

/* ---- the session ---- */

#define MAX_FRAMES 64
/* Counts the terminating NUL, so a kept frame has at most 799 characters. */
#define MAX_LINE 800

/* The tables and their counts are filled once and not reset, which is enough for the single
   session a process runs. */
static char expected_frames[MAX_FRAMES][MAX_LINE];
static int expected_count = 0;
static char traced_frames[MAX_FRAMES][MAX_LINE];
static int traced_count = 0;

/* The space belongs to the mark. Other lines of a trace are passed over, both in the file and from
   the trace hook. */
static int is_frame_line(const char* line) {
  return strncmp(line, ">>> ", 4) == 0 || strncmp(line, "<<< ", 4) == 0;
}

/* Line ends are taken off here for both tables, so a line read from the file with its line end
   equals the same line handed over without one. */
static void keep_frame(char frames[][MAX_LINE], int* count, const char* line) {
  size_t length = strlen(line);
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
  /* A length of MAX_LINE would leave no room for the NUL. A frame that does not fit is counted as
     a failure rather than dropped silently, since its absence would shift the frames after it. */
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
  /* Without this, an empty recording and a session that traced nothing would agree with each
     other. */
  return ok(expected_count > 0, "the recorded trace has no frames");
}

/* The simulated module's trace hook (a C name of its ANTINTERFACE.DLL). */
typedef void (*Trace_Sink)(const char* line, void* context);
/* The hook is found by name at run time, so the compiler cannot compare this type with the
   module's: parameters and calling convention must be kept equal by hand. */
typedef void (*Set_Trace_Function)(Trace_Sink sink, void* context);

/* Called by the module while run_session is under way. The line is copied into the table, so
   nothing depends on how long the module keeps its text. */
static void collect_frame(const char* line, void* context) {
  (void)context;
  if (is_frame_line(line)) keep_frame(traced_frames, &traced_count, line);
}

/* Looks at the structure and at the process itself. GetModuleHandleA neither loads a DLL nor adds
   to its load count, so it finds one that is still held without changing the result. The line is
   the caller's, to tell the places that use this check apart. */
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

/* The first byte, 0x11, is 17, the size of the whole reply. Target is given a buffer of 255 bytes
   filled with 0x5a, so bytes 17 to 254 must still hold that value afterwards. */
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

/* The calls, their order and their arguments have to stay as they were recorded: compare_frames
   pairs frames by position, so one call added or moved puts every later pair out of step. */
static void run_session(const Nfcinit_Dll* dll) {
  unsigned char out[255];
  unsigned char hello[5] = {0x68, 0x65, 0x6c, 0x6c, 0x6f};
  unsigned char world[5] = {0x77, 0x6f, 0x72, 0x6c, 0x64};
  /* Must come before Target, as check_target_copy recognises untouched bytes by this value. */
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

/* The counts are checked first, then as many pairs as both sides have. With 12 frames traced and
   13 recorded, the count fails and 12 pairs are still compared, which shows where the two part. A
   differing pair is printed as the traced frame with the recorded one in brackets. */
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
  /* Read before anything is loaded, so a missing recording ends the mode with nothing to unload. */
  if (!read_expected_frames(trace_path)) return finish_checks();
  error = Nfcinit_Load(&dll, NULL);
  if (!check_at(__FILE__, __LINE__, error == NFCINIT_LOAD_OK, "nfcinit.dll did not load",
                Nfcinit_Load_Error_Text(error)))
    return finish_checks();
  ok(ends_with(dll.path, "\\nfcinit.dll"), "path does not name the nfcinit.dll loaded");
  ok(dll.antenna != NULL, "the ANTINTERFACE.DLL loaded with nfcinit.dll is not known");
  /* The name is compared without case. The colon at index 1 asks for a full path with its drive,
     not the bare name of the import. */
  ok(upper_ends_with(dll.antenna_path, "\\ANTINTERFACE.DLL") && dll.antenna_path[1] == ':',
     "antenna_path does not name the ANTINTERFACE.DLL loaded");
  {
    /* "Z:\...\nfcinit.dll is loaded, with Z:\...\ANTINTERFACE.DLL" */
    char expected[2 * MAX_PATH + 20];
    /* Two paths of at most 259 characters, the 17 characters between them and the NUL come to 536
       of the 540 bytes. */
    sprintf(expected, "%s is loaded, with %s", dll.path, dll.antenna_path);
    ok(strcmp(check_message(&dll, __LINE__, " is loaded, with ", NULL), expected) == 0,
       "the message after a load names another nfcinit.dll or ANTINTERFACE.DLL");
  }
  /* Looked up in the very module that was loaded with nfcinit.dll, since a hook set in another
     copy would see none of the session's frames. */
  set_trace =
      (Set_Trace_Function)(Nfcinit_Any_Function)GetProcAddress(dll.antenna, "Sim_Set_Trace");
  if (!ok(set_trace != NULL, "ANTINTERFACE.DLL is not the simulated module"))
    return finish_checks();
  /* The hook is set only around run_session, so the DSL_REQ probes further down add no frames. It
     has to be cleared before the unload: set_trace points into the antenna module, and must not be
     called once that is gone. */
  set_trace(collect_frame, NULL);
  run_session(&dll);
  set_trace(NULL, NULL);
  compare_frames();

  Nfcinit_Unload(&dll);
  check_all_unset(&dll, __LINE__);
  /* A fresh load is a fresh module: no target found yet (status 0x22). */
  error = Nfcinit_Load(&dll, NULL);
  /* The call through dll.DSL_REQ is made only after a good load, because a failed one leaves the
     pointer NULL. The status 0x22 shows that the target found before the unload was not
     remembered. */
  if (check_at(__FILE__, __LINE__, error == NFCINIT_LOAD_OK, "nfcinit.dll did not load again",
               Nfcinit_Load_Error_Text(error)))
    ok(dll.DSL_REQ(0) == 0x22, "after a reload DSL_REQ did not meet a fresh module");
  Nfcinit_Unload(&dll);
  /* The second unload has nothing left to release and must change nothing. */
  Nfcinit_Unload(&dll);
  check_all_unset(&dll, __LINE__);

  /* Loading into a dll that holds a load is refused and leaves that load
   * as it was, so one unload leaves nothing loaded; a copy of a loaded dll
   * holds no load of its own and loads afresh. */
  ok(Nfcinit_Load(&dll, NULL) == NFCINIT_LOAD_OK, "the first load");
  /* The refusal has to be both returned and stored in dll.error, where the message function finds
     it. */
  ok(Nfcinit_Load(&dll, NULL) == NFCINIT_LOAD_ALREADY_LOADED &&
         dll.error == NFCINIT_LOAD_ALREADY_LOADED,
     "a second load into the same dll was not refused");
  /* The path names no file, so this result shows that the refusal comes before the path is looked
     at; otherwise it would be NFCINIT_LOAD_DLL_MISSING. */
  ok(Nfcinit_Load(&dll, "nowhere\\nfcinit.dll") == NFCINIT_LOAD_ALREADY_LOADED,
     "a load of a missing nfcinit.dll into a loaded dll was not refused");
  ok(dll.DSL_REQ != NULL && dll.DSL_REQ(0) == 0x22, "the refused loads changed the one there was");
  check_message(&dll, __LINE__,
                " is loaded into this Nfcinit_Dll already; call Nfcinit_Unload before loading "
                "into it again",
                NULL);
  {
    /* A plain structure copy: Windows counts loads for the process, so the copy's load raises the
       count to two and its unload brings it back to one. The module must therefore still be there
       afterwards. */
    Nfcinit_Dll copy = dll;
    ok(Nfcinit_Load(&copy, NULL) == NFCINIT_LOAD_OK, "a copy of a loaded dll did not load");
    Nfcinit_Unload(&copy);
  }
  ok(GetModuleHandleA("nfcinit.dll") != NULL, "the copy's unload took the first load too");
  /* One unload has to be enough here. Had a refused load raised the count, the modules would still
     be found by the next check. */
  Nfcinit_Unload(&dll);
  check_all_unset(&dll, __LINE__);
  return finish_checks();
}

/* ---- a folder outside the ANSI code page ---- */

static int copy_into(const WCHAR* folder, const WCHAR* name) {
  WCHAR to[MAX_PATH];
  /* The folder, a backslash and the name may have 259 characters together, which leaves one for
     the NUL. */
  if (wcslen(folder) + 1 + wcslen(name) >= MAX_PATH) return 0;
  wcscpy(to, folder);
  wcscat(to, L"\\");
  wcscat(to, name);
  /* The bare name is read from the current folder, so the host must run where the DLLs are. FALSE
     lets the copy replace one left by an earlier run. */
  return CopyFileW(name, to, FALSE) != 0;
}

/* nfcinit.dll and its ANTINTERFACE.DLL in a folder named in Japanese,
 * loaded by its wide path; the ANSI one cannot name it. */
static int wide(void) {
  /* Three characters and a dash, which also ends the last hex escape. The host's name is therefore
     written from index 4 on. */
  WCHAR name[MAX_PATH] = L"\x65e5\x672c\x8a9e-";
  WCHAR folder[MAX_PATH];
  WCHAR path[MAX_PATH];
  WCHAR message[NFCINIT_LOAD_MESSAGE_SIZE];
  char ansi[MAX_PATH];
  BOOL lossy = FALSE;
  Nfcinit_Dll dll;
  int error = 0;
  int i = 0;
  /* A folder of each host's own: the C and C++ hosts run at once. */
  const char* host = host_name();
  for (i = 0; host[i] != '\0'; ++i) name[4 + i] = (WCHAR)(unsigned char)host[i];
  name[4 + i] = 0;
  /* Made a full path because wide_path and the start of the message are compared with it below. */
  GetFullPathNameW(name, MAX_PATH, folder, NULL);
  /* The result is not looked at: a folder left by an earlier run will do, and any other failure
     shows when the DLLs are copied. */
  CreateDirectoryW(folder, NULL);
  ok(copy_into(folder, L"nfcinit.dll") && copy_into(folder, L"ANTINTERFACE.DLL"),
     "cannot copy the DLLs into the folder");
  wcscpy(path, folder);
  wcscat(path, L"\\nfcinit.dll");
  /* lossy becomes TRUE when a character had to be replaced by the default one. The text in ansi is
     then what dll.path should hold, though it no longer names the folder. */
  WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, sizeof ansi, NULL, &lossy);
  /* Where the code page does hold these characters, the ANSI path would work as well, so the mode
     reports a failure instead of passing without having tested anything. */
  if (!ok(lossy, "the ANSI code page holds the folder's name: this proves nothing here"))
    return finish_checks();

  error = Nfcinit_LoadW(&dll, path);
  if (check_at(__FILE__, __LINE__, error == NFCINIT_LOAD_OK, "the wide path did not load",
               Nfcinit_Load_Error_Text(error))) {
    ok(wcscmp(dll.wide_path, path) == 0, "wide_path is not the path loaded");
    ok(strcmp(dll.path, ansi) == 0, "path is not the ANSI form of the path loaded");
    ok(dll.DSL_REQ(0) == 0x22, "DSL_REQ did not reach the simulated module");
    Nfcinit_Load_MessageW(&dll, message, NFCINIT_LOAD_MESSAGE_SIZE);
    ok(wcsncmp(message, path, wcslen(path)) == 0 && wcsstr(message, L" is loaded, with ") != NULL,
       "the wide message does not name the folder as it is");
  }
  Nfcinit_Unload(&dll);
  check_all_unset(&dll, __LINE__);
  /* Loading by the ANSI form must fail, which shows that the load above really went by the wide
     path. */
  ok(Nfcinit_Load(&dll, ansi) == NFCINIT_LOAD_DLL_MISSING,
     "the ANSI form of the path named a file");
  return finish_checks();
}

/* ---- the failures ---- */

struct Failure_Case {
  /* Given to check_at in place of the line of the check, so a failure is reported at the table
     row. */
  int line;
  const char* dll; /* relative to the cases folder */
  int error;
  int image;
  unsigned short machine;
  const char* export_name;  /* for a missing or disagreeing export */
  /* NULL leaves antenna_path unchecked and makes dll.path the path that the message has to start
     with. */
  const char* antenna_file; /* how antenna_path ends, for the antenna's faults */
  /* Zero means that the Windows error is not compared. The image, the machine and the export name,
     by contrast, are checked for every row, zero and NULL included. */
  unsigned long windows_error;
  const char* message; /* what Nfcinit_Load_Message says after the path at fault */
};

/* NFCINIT_IMAGE_MISSING is expected also where the file is there but its kind is not the fault, as
   for a missing export; only the rows about a wrong kind of file expect another image. A word HOST
   in a message stands for this host's file name. */
static const struct Failure_Case failure_cases[] = {
    {__LINE__, "lonely\\nfcinit.dll", NFCINIT_LOAD_DLL_MISSING, NFCINIT_IMAGE_MISSING, 0, NULL,
     NULL, 0, " does not exist; give the path of nfcinit.dll"},
    {__LINE__, "x64-nfcinit\\nfcinit.dll", NFCINIT_LOAD_NOT_A_32BIT_DLL,
     NFCINIT_IMAGE_OTHER_MACHINE, NFCINIT_MACHINE_AMD64, NULL, NULL, 0,
     " is a 64-bit (x64) DLL, but HOST is 32-bit; use the 32-bit nfcinit.dll"},
    {__LINE__, "folder\\nfcinit.dll", NFCINIT_LOAD_NOT_A_32BIT_DLL, NFCINIT_IMAGE_FOLDER, 0, NULL,
     NULL, 0, " is a folder, not a DLL; give the path of nfcinit.dll itself"},
    {__LINE__, "text\\nfcinit.dll", NFCINIT_LOAD_NOT_A_32BIT_DLL, NFCINIT_IMAGE_NOT_WINDOWS, 0,
     NULL, NULL, 0, " is not a DLL at all; use the 32-bit nfcinit.dll"},
    {__LINE__, "program\\nfcinit.dll", NFCINIT_LOAD_NOT_A_32BIT_DLL, NFCINIT_IMAGE_PROGRAM,
     NFCINIT_MACHINE_I386, NULL, NULL, 0, " is a program, not a DLL; use the 32-bit nfcinit.dll"},
    {__LINE__, "no-antenna\\nfcinit.dll", NFCINIT_LOAD_ANTENNA_MISSING, NFCINIT_IMAGE_MISSING, 0,
     NULL, NULL, ERROR_MOD_NOT_FOUND,
     " needs ANTINTERFACE.DLL, which was not found beside it, beside HOST or on PATH; install "},
    {__LINE__, "x64-antenna\\nfcinit.dll", NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL,
     NFCINIT_IMAGE_OTHER_MACHINE, NFCINIT_MACHINE_AMD64, NULL, "\\x64-antenna\\ANTINTERFACE.DLL", 0,
     " is a 64-bit (x64) DLL, but HOST is 32-bit; use the 32-bit ANTINTERFACE.DLL"},
    {__LINE__, "c-named-antenna\\nfcinit.dll", NFCINIT_LOAD_ANTENNA_WITHOUT_IMPORTS,
     NFCINIT_IMAGE_MISSING, 0, NULL, "\\c-named-antenna\\ANTINTERFACE.DLL", 0,
     " does not export Ant_Send and Ant_Recv as nfcinit.dll imports them (" NFCINIT_ANT_SEND_IMPORT
     ", " NFCINIT_ANT_RECV_IMPORT ")"},
    {__LINE__, "no-target\\nfcinit.dll", NFCINIT_LOAD_EXPORT_MISSING, NFCINIT_IMAGE_MISSING, 0,
     NFCINIT_TARGET_EXPORT, NULL, 0,
     " has no export " NFCINIT_TARGET_EXPORT ": it is not nfcinit.dll, or not one with all six "
     "operations; install nfcinit.dll beside HOST"},
    {__LINE__, "swapped-ordinals\\nfcinit.dll", NFCINIT_LOAD_ORDINAL_MISMATCH,
     NFCINIT_IMAGE_MISSING, 0, NFCINIT_DSL_REQ_EXPORT, NULL, 0,
     ": " NFCINIT_DSL_REQ_EXPORT " and ordinal 4 lead to different functions: it is not "
     "nfcinit.dll; install nfcinit.dll beside HOST"},
    {__LINE__, "refusing\\nfcinit.dll", NFCINIT_LOAD_WINDOWS_ERROR, NFCINIT_IMAGE_MISSING, 0, NULL,
     NULL, ERROR_DLL_INIT_FAILED, " (error 1114)"},
};

/* row's message with HOST replaced by this host's name. */
static void expected_message(const struct Failure_Case* row, char* expected) {
  /* Only the first HOST is replaced, and no row has more than one. For a host called h.exe, "DLL,
     but HOST is 32-bit" becomes "DLL, but h.exe is 32-bit". */
  const char* host = strstr(row->message, "HOST");
  if (host == NULL) {
    strcpy(expected, row->message);
    return;
  }
  memcpy(expected, row->message, (size_t)(host - row->message));
  /* memcpy ends no string, and the strcat calls after it need the NUL to find where to go on. */
  expected[host - row->message] = '\0';
  strcat(expected, host_name());
  strcat(expected, host + 4);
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
  /* The code must be returned and kept in dll.error alike, as the message is later made from dll
     alone. */
  check_at(__FILE__, row->line, error == row->error && dll.error == error, "wrong load result",
           detail);
  check_at(__FILE__, row->line, strchr(text, '\n') == NULL && strlen(text) > 20,
           "the error text is not one line", detail);
  check_at(__FILE__, row->line, ends_with(dll.path, row->dll), "path does not name nfcinit.dll",
           dll.path);
  sprintf(detail, "%s: image %d, machine 0x%04x", row->dll, dll.image, dll.machine);
  check_at(__FILE__, row->line, dll.image == row->image && dll.machine == row->machine,
           "wrong image or machine", detail);
  /* A row without an export wants export_name to be NULL. Otherwise the name must match, and the
     ordinal reported beside it must lead back to the same name. */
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
  /* Checked before the message is asked for: the failed load has let go of its modules, yet dll
     must still hold the path and the details that the message is made of. */
  check_all_unset(&dll, row->line);
  {
    /* The message starts with the path it is about: the antenna's for its
     * faults (Windows' own refusal: "cannot load PATH"). */
    char expected[400];
    const char* message = NULL;
    const char* about = row->antenna_file != NULL ? dll.antenna_path : dll.path;
    expected_message(row, expected);
    /* Takes any place in the message for the expected text, and leaves the whole message in
       detail. The checks below then fix the place: right after the path, or, for Windows' own
       refusal, "cannot load " (12 characters) first and then the path. */
    message = check_message(&dll, row->line, expected, detail);
    if (row->error == NFCINIT_LOAD_WINDOWS_ERROR)
      check_at(__FILE__, row->line,
               starts_with(message, "cannot load ") && starts_with(message + 12, about),
               "the message does not start with cannot load and the path", message);
    else
      check_at(__FILE__, row->line,
               about[0] != '\0' && starts_with(message, about) &&
                   starts_with(message + strlen(about), expected),
               "the message does not start with the path at fault", message);
  }
}

/* ---- paths too long ---- */

/* A folder below hosts whose nfcinit.dll has a path of exactly
 * MAX_PATH - 1 characters, with nfcinit.dll and ANTINTERFACE.DLL copied in
 * from from (a case folder); its path, or "" when it cannot be made. */
static const char* longest_folder(const char* from) {
  /* Static because it is returned and used through all the long cases. */
  static char folder[MAX_PATH];
  char source[2 * MAX_PATH];
  char target[2 * MAX_PATH];
  size_t length = 0;
  /* A folder of each host's own: the C and C++ hosts run at once. */
  sprintf(source, "longest-%s", host_name());
  GetFullPathNameA(source, MAX_PATH, folder, NULL);
  CreateDirectoryA(folder, NULL);
  length = strlen(folder);
  /* Folder names of at most 200 characters, until "\\nfcinit.dll" ends
   * at character 259. */
  while (length + 1 + 12 < MAX_PATH - 1) {
    /* Leaves room for the backslash before this name and the 12 characters of "\nfcinit.dll". From
       a length of 40, 206 are wanted and 200 taken, giving 241; the next round adds a backslash
       and 5 letters, giving 247, and 247 + 12 is 259. */
    size_t part = MAX_PATH - 1 - 12 - length - 1;
    if (part > 200) part = 200;
    folder[length] = '\\';
    memset(folder + length + 1, 'n', part);
    length += 1 + part;
    folder[length] = '\0';
    CreateDirectoryA(folder, NULL);
  }
  /* The loop can also end at another length: at 246 there is no room for both a backslash and a
     letter. The cases need exactly 259, so the caller is told with "". */
  if (length + 12 != MAX_PATH - 1) return "";
  sprintf(source, "%s\\nfcinit.dll", from);
  sprintf(target, "%s\\nfcinit.dll", folder);
  /* A copy that fails is not reported here but shows in the cases that expect NFCINIT_LOAD_OK. */
  CopyFileA(source, target, FALSE);
  sprintf(source, "%s\\ANTINTERFACE.DLL", from);
  sprintf(target, "%s\\ANTINTERFACE.DLL", folder);
  CopyFileA(source, target, FALSE);
  return folder;
}

struct Long_Case {
  int line;
  const char* tail; /* after the longest folder */
  /* The relative form leaves out the current folder, so the text given can be shorter than the
     limit while the full path it stands for is not. */
  int relative;     /* the path as given is relative to the current folder */
  int wide;         /* through Nfcinit_LoadW */
  int error;
};

/* The first 259 characters of the ".old" paths are the path of a real nfcinit.dll. A loader that
   cut the path silently would load that file and succeed, so these rows tell a refusal from a cut. */
static const struct Long_Case long_cases[] = {
    {__LINE__, "\\nfcinit.dll", 0, 0, NFCINIT_LOAD_OK},                /* 259: fits */
    {__LINE__, "\\nfcinit.dll", 0, 1, NFCINIT_LOAD_OK},                /* likewise, wide */
    {__LINE__, "\\nfcinit.dll.old", 0, 0, NFCINIT_LOAD_PATH_TOO_LONG}, /* not cut to 259 */
    {__LINE__, "\\nfcinit.dll.old", 0, 1, NFCINIT_LOAD_PATH_TOO_LONG},
    {__LINE__, "\\nfcinit.dll.old", 1, 0, NFCINIT_LOAD_PATH_TOO_LONG}, /* its full form */
};

static void check_long(const char* folder, const struct Long_Case* row) {
  char path[2 * MAX_PATH];
  WCHAR wide_path[2 * MAX_PATH];
  char detail[2 * MAX_PATH + 64];
  char current[MAX_PATH];
  const char* given = folder;
  Nfcinit_Dll dll;
  int error = 0;
  int i = 0;
  if (row->relative) {
    /* From the current folder (hosts), whose path the long one starts with. */
    GetCurrentDirectoryA(MAX_PATH, current);
    /* Skips the current folder and the backslash after it; longest_folder built its path from that
       same folder. */
    given = folder + strlen(current) + 1;
  }
  sprintf(path, "%s%s", given, row->tail);
  /* Widens byte by byte, which gives the same path only for plain ASCII characters. */
  for (i = 0; path[i] != '\0'; ++i) wide_path[i] = (WCHAR)(unsigned char)path[i];
  wide_path[i] = 0;
  error = row->wide ? Nfcinit_LoadW(&dll, wide_path) : Nfcinit_Load(&dll, path);
  sprintf(detail, "%u characters: code %d, %s", (unsigned)strlen(path), error, dll.path);
  check_at(__FILE__, row->line, error == row->error, "wrong load result", detail);
  if (row->error == NFCINIT_LOAD_OK) {
    /* The path must fill all 259 characters and still end in the row's tail, so nothing was lost
       at the limit. */
    check_at(__FILE__, row->line,
             strlen(dll.path) == MAX_PATH - 1 && ends_with(dll.path, row->tail),
             "path is not the whole path loaded", dll.path);
    Nfcinit_Unload(&dll);
  } else {
    /* Cut, and marked so; the message says what is wrong with it. */
    char full[2 * MAX_PATH];
    /* The full path is built from the folder even for the relative row, because dll.path reports
       the full form. It must hold the first 256 characters of it and then "...", again 259 in all. */
    sprintf(full, "%s%s", folder, row->tail);
    check_at(__FILE__, row->line,
             strlen(dll.path) == MAX_PATH - 1 && ends_with(dll.path, "...") &&
                 strncmp(dll.path, full, MAX_PATH - 4) == 0,
             "path is not the start of the full path, cut", dll.path);
    check_message(&dll, row->line,
                  "... is too long: the path of nfcinit.dll must have fewer than 260 characters",
                  NULL);
  }
  check_all_unset(&dll, row->line);
}

static void too_long(const char* cases) {
  char from[MAX_PATH];
  const char* folder = NULL;
  size_t i = 0;
  sprintf(from, "%s\\silent-antenna", cases);
  /* The DLLs for the long folder come from the silent-antenna case, a pair that loads without
     error, as the rows expecting NFCINIT_LOAD_OK require. */
  folder = longest_folder(from);
  if (!check_at(__FILE__, __LINE__, folder[0] != '\0', "cannot make the longest folder", from))
    return;
  for (i = 0; i < sizeof long_cases / sizeof long_cases[0]; ++i) check_long(folder, &long_cases[i]);
}

static int failures(const char* cases) {
  size_t i = 0;
  int code = 0;
  for (i = 0; i < sizeof failure_cases / sizeof failure_cases[0]; ++i)
    check_failure(cases, &failure_cases[i]);
  too_long(cases);
  /* Every code has its text; an unknown one says so. */
  for (code = NFCINIT_LOAD_OK; code <= NFCINIT_LOAD_ANTENNA_MISNAMED; ++code)
    ok(strcmp(Nfcinit_Load_Error_Text(code), Nfcinit_Load_Error_Text(-1)) != 0,
       "a load result without a text of its own");
  return finish_checks();
}

static int missing(void) {
  Nfcinit_Dll dll;
  char expected[3 * MAX_PATH];
  const int error = Nfcinit_Load(&dll, NULL);
  ok(error == NFCINIT_LOAD_DLL_MISSING, "a load without any nfcinit.dll did not say so");
  /* With nothing found there is no full path to report, so the bare name that was searched for
     stays in path. */
  ok(strcmp(dll.path, "nfcinit.dll") == 0, "path does not say which DLL was looked for");
  check_all_unset(&dll, __LINE__);
  /* The host's name appears twice, so the buffer has room for two of them beside the fixed words. */
  sprintf(expected,
          "nfcinit.dll was not found beside %s, in the current folder or on PATH; put it beside %s",
          host_name(), host_name());
  ok(strcmp(check_message(&dll, __LINE__, "nfcinit.dll was not found", NULL), expected) == 0,
     "the message of a search that found nothing");
  return finish_checks();
}

/* ---- NFCINIT_ANTENNA ---- */

struct Antenna_Case {
  int line;
  const char* named; /* relative to the cases folder; "@relative": given relative to it */
  int error;
  int image;
  const char* message; /* what Nfcinit_Load_Message says after the path and "(named by ...)" */
};

static const struct Antenna_Case antenna_cases[] = {
    {__LINE__, "silent-antenna\\ANTINTERFACE.DLL", NFCINIT_LOAD_OK, NFCINIT_IMAGE_MISSING, ""},
    {__LINE__, "@relative", NFCINIT_LOAD_OK, NFCINIT_IMAGE_MISSING, ""},
    {__LINE__, "lonely\\ANTINTERFACE.DLL", NFCINIT_LOAD_ANTENNA_MISSING, NFCINIT_IMAGE_MISSING,
     " was not found; give the full path of the module's own ANTINTERFACE.DLL"},
    {__LINE__, "x64-antenna\\ANTINTERFACE.DLL", NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL,
     NFCINIT_IMAGE_OTHER_MACHINE,
     " is a 64-bit (x64) DLL, but HOST is 32-bit; use the 32-bit ANTINTERFACE.DLL"},
    {__LINE__, "text-antenna\\ANTINTERFACE.DLL", NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL,
     NFCINIT_IMAGE_NOT_WINDOWS, " is not a DLL at all; use the 32-bit ANTINTERFACE.DLL"},
    {__LINE__, "program\\nfcinit.dll", NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL, NFCINIT_IMAGE_PROGRAM,
     " is a program, not a DLL; use the 32-bit ANTINTERFACE.DLL"},
    {__LINE__, "folder", NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL, NFCINIT_IMAGE_FOLDER,
     " is a folder, not a DLL; use the 32-bit ANTINTERFACE.DLL"},
    {__LINE__, "silent-antenna\\nfcinit.dll", NFCINIT_LOAD_ANTENNA_MISNAMED, NFCINIT_IMAGE_MISSING,
     " is not called ANTINTERFACE.DLL, the name nfcinit.dll imports; name the module's own "
     "ANTINTERFACE.DLL"},
    {__LINE__, "c-named-antenna\\ANTINTERFACE.DLL", NFCINIT_LOAD_ANTENNA_WITHOUT_IMPORTS,
     NFCINIT_IMAGE_MISSING,
     " does not export Ant_Send and Ant_Recv as nfcinit.dll imports them (" NFCINIT_ANT_SEND_IMPORT
     ", " NFCINIT_ANT_RECV_IMPORT "); it is not the antenna interface nfcinit.dll needs"},
};

static void check_antenna(const char* cases, const struct Antenna_Case* row) {
  char named[2 * MAX_PATH];
  char dll_path[MAX_PATH];
  char detail[4 * MAX_PATH];
  char expected[400];
  char full[MAX_PATH];
  Nfcinit_Dll dll;
  int error = 0;
  if (strcmp(row->named, "@relative") == 0) {
    /* CASES is relative to the current folder (hosts): taken from there, as
     * the tracer takes its variable. */
    sprintf(named, "%s\\silent-antenna\\ANTINTERFACE.DLL", cases);
  } else {
    char folder[MAX_PATH];
    GetFullPathNameA(cases, MAX_PATH, folder, NULL);
    sprintf(named, "%s\\%s", folder, row->named);
  }
  GetFullPathNameA(named, MAX_PATH, full, NULL);
  SetEnvironmentVariableA(NFCINIT_ANTENNA_VARIABLE, named);
  sprintf(dll_path, "%s\\no-antenna\\nfcinit.dll", cases);
  error = Nfcinit_Load(&dll, dll_path);
  sprintf(detail, "%s: code %d, image %d, \"%s\"", named, error, dll.image,
          Nfcinit_Load_Error_Text(error));
  check_at(__FILE__, row->line, error == row->error && dll.image == row->image, "wrong load result",
           detail);
  check_at(__FILE__, row->line, dll.antenna_named == 1, "antenna_named is not set", detail);
  check_at(__FILE__, row->line, upper_equal(dll.antenna_path, full),
           "antenna_path is not the full path named", dll.antenna_path);
  if (row->error == NFCINIT_LOAD_OK) {
    char loaded[MAX_PATH];
    GetModuleFileNameA(GetModuleHandleA("ANTINTERFACE.DLL"), loaded, MAX_PATH);
    check_at(__FILE__, row->line,
             dll.antenna == GetModuleHandleA("ANTINTERFACE.DLL") && upper_equal(loaded, full),
             "nfcinit.dll took another ANTINTERFACE.DLL than the one named", loaded);
    /* The silent antenna fails every transfer. */
    check_at(__FILE__, row->line, dll.DSL_REQ != NULL && dll.DSL_REQ(0) == -1,
             "DSL_REQ did not meet the silent antenna", detail);
    sprintf(expected, " is loaded, with %s (named by " NFCINIT_ANTENNA_VARIABLE ")", full);
    check_message(&dll, row->line, expected, NULL);
    Nfcinit_Unload(&dll);
  } else {
    const char* message = NULL;
    const char* host = strstr(row->message, "HOST");
    sprintf(expected, "%s (named by " NFCINIT_ANTENNA_VARIABLE ")", full);
    if (host != NULL) {
      strncat(expected, row->message, (size_t)(host - row->message));
      strcat(expected, host_name());
      strcat(expected, host + 4);
    } else {
      strcat(expected, row->message);
    }
    message = check_message(&dll, row->line, "(named by " NFCINIT_ANTENNA_VARIABLE ")", NULL);
    check_at(__FILE__, row->line, upper_equal(message, expected), "wrong message", message);
    check_at(__FILE__, row->line, GetModuleHandleA("nfcinit.dll") == NULL,
             "nfcinit.dll was loaded after the named ANTINTERFACE.DLL failed", detail);
  }
  /* Nothing stays: neither nfcinit.dll nor the ANTINTERFACE.DLL named. */
  check_all_unset(&dll, row->line);
  check_at(__FILE__, row->line, GetModuleHandleA("ANTINTERFACE.DLL") == NULL,
           "the ANTINTERFACE.DLL named stayed loaded", detail);
}

static int antenna(const char* cases) {
  char longest[400];
  char dll_path[MAX_PATH];
  Nfcinit_Dll dll;
  size_t i = 0;
  for (i = 0; i < sizeof antenna_cases / sizeof antenna_cases[0]; ++i)
    check_antenna(cases, &antenna_cases[i]);
  /* A path too long for the loader is refused, never cut to another file. */
  memset(longest, 'a', sizeof longest - 1);
  longest[sizeof longest - 1] = '\0';
  SetEnvironmentVariableA(NFCINIT_ANTENNA_VARIABLE, longest);
  sprintf(dll_path, "%s\\no-antenna\\nfcinit.dll", cases);
  ok(Nfcinit_Load(&dll, dll_path) == NFCINIT_LOAD_PATH_TOO_LONG, "a long NFCINIT_ANTENNA loaded");
  check_message(&dll, __LINE__,
                "... (named by NFCINIT_ANTENNA) is too long: the path of ANTINTERFACE.DLL must "
                "have fewer than 260 characters",
                NULL);
  /* Unset or empty: ANTINTERFACE.DLL is looked for as before. */
  SetEnvironmentVariableA(NFCINIT_ANTENNA_VARIABLE, "");
  ok(Nfcinit_Load(&dll, dll_path) == NFCINIT_LOAD_ANTENNA_MISSING && dll.antenna_named == 0,
     "an empty NFCINIT_ANTENNA was taken for a path");
  SetEnvironmentVariableA(NFCINIT_ANTENNA_VARIABLE, NULL);
  return finish_checks();
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "antenna") == 0) return antenna(argv[2]);
  if (argc == 3 && strcmp(argv[1], "session") == 0) return session(argv[2]);
  if (argc == 3 && strcmp(argv[1], "failures") == 0) return failures(argv[2]);
  if (argc == 2 && strcmp(argv[1], "missing") == 0) return missing();
  if (argc == 2 && strcmp(argv[1], "wide") == 0) return wide();
  printf("usage: loader_host session TRACE | wide | failures CASES | missing | antenna CASES\n");
  return 1;
}
