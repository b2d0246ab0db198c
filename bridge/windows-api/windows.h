/*
 * The part of the Windows API that the bridge's CRT-free images use,
 * declared here because the build has no Windows SDK: nfcinit64.dll,
 * nfcinit-bridge32.exe, and through the helper include/nfcinit_loader.h,
 * which includes <windows.h> (bridge/CMakeLists.txt puts this folder first
 * on the include path, ahead of an SDK's own).  Each declaration is the
 * SDK's, for 32-bit and 64-bit Windows alike; only what the three use is
 * here, and the import libraries hold exactly those functions
 * (bridge/kernel32_x86.def, bridge/kernel32_x64.def).
 */
#ifndef NFCINIT_BRIDGE_WINDOWS_H
#define NFCINIT_BRIDGE_WINDOWS_H

#if defined(__cplusplus)
extern "C" {
#endif

/* On 32-bit x86 the called function removes its arguments from the stack, so a declaration without
   this would unbalance the stack on every call; x64 has one convention and the word changes
   nothing there. */
#define WINAPI __stdcall
#define NFCINIT_WINAPI_IMPORT __declspec(dllimport)

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
/* Long stays 32 bits on 64-bit Windows, so DWORD and LONG keep their width in both builds. A value
   that must hold a pointer or handle needs one of the _PTR types below. */
typedef unsigned long DWORD;
typedef long LONG;
typedef unsigned int UINT;
typedef char CHAR;
typedef wchar_t WCHAR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
/* A pointer to a struct that is never defined, so C++ refuses a plain HANDLE where a module is
   expected, though a module still converts to HANDLE unnoticed. */
typedef struct Nfcinit_Module* HMODULE;
typedef HMODULE HINSTANCE;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPWSTR;
/* The compiler's own predefined type, 4 bytes in the 32-bit images and 8 in the 64-bit one.
   Handle_Number goes through ULONG_PTR so that no bits of a handle are lost before it is written
   in decimal. */
typedef __INTPTR_TYPE__ INT_PTR;
typedef __UINTPTR_TYPE__ UINT_PTR;
typedef UINT_PTR ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef unsigned long long ULONGLONG;
/* A placeholder signature: cast the result of GetProcAddress to the function's real type, calling
   convention included, before calling it. */
typedef INT_PTR(WINAPI* FARPROC)(void);

/* Both views share the same 8 bytes, low half first: a QuadPart of 0x100000002 reads as HighPart 1
   and LowPart 2. The long long also sets the alignment of the structures that contain it. */
typedef union _LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  long long QuadPart;
} LARGE_INTEGER;

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES;

/* Windows reads cb to learn which form of the structure it was given, and dwFlags to learn which
   optional fields count. Launch zeroes the whole, so the standard handles and window fields are
   left out of play. */
typedef struct _STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOW;

/* Both handles belong to the caller once the process is made. Launch closes hThread after resuming
   it and keeps hProcess in Helper until Stop_Helper. */
typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION;

/* LimitFlags says which of the other fields are in force, so Make_Job can leave them zero. With
   padding this takes 48 bytes in a 32-bit build and 64 in a 64-bit one. */
typedef struct _JOBOBJECT_BASIC_LIMIT_INFORMATION {
  LARGE_INTEGER PerProcessUserTimeLimit;
  LARGE_INTEGER PerJobUserTimeLimit;
  DWORD LimitFlags;
  SIZE_T MinimumWorkingSetSize;
  SIZE_T MaximumWorkingSetSize;
  DWORD ActiveProcessLimit;
  ULONG_PTR Affinity;
  DWORD PriorityClass;
  DWORD SchedulingClass;
} JOBOBJECT_BASIC_LIMIT_INFORMATION;

/* Make_Job sets nothing here, but the 48 bytes must be present or the memory fields after them
   would sit at the wrong offsets. */
typedef struct _IO_COUNTERS {
  ULONGLONG ReadOperationCount;
  ULONGLONG WriteOperationCount;
  ULONGLONG OtherOperationCount;
  ULONGLONG ReadTransferCount;
  ULONGLONG WriteTransferCount;
  ULONGLONG OtherTransferCount;
} IO_COUNTERS;

typedef struct _JOBOBJECT_EXTENDED_LIMIT_INFORMATION {
  JOBOBJECT_BASIC_LIMIT_INFORMATION BasicLimitInformation;
  IO_COUNTERS IoInfo;
  SIZE_T ProcessMemoryLimit;
  SIZE_T JobMemoryLimit;
  SIZE_T PeakProcessMemoryUsed;
  SIZE_T PeakJobMemoryUsed;
} JOBOBJECT_EXTENDED_LIMIT_INFORMATION;

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFUL
#define INVALID_HANDLE_VALUE ((HANDLE)(INT_PTR)-1)
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define MAKEINTRESOURCEA(number) ((LPSTR)(ULONG_PTR)(WORD)(number))

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define WAIT_OBJECT_0 0x00000000UL
#define WAIT_TIMEOUT 0x00000102UL
#define WAIT_FAILED 0xFFFFFFFFUL

#define ERROR_FILE_NOT_FOUND 2UL
#define ERROR_PATH_NOT_FOUND 3UL
#define ERROR_BAD_EXE_FORMAT 193UL
#define ERROR_PROC_NOT_FOUND 127UL
#define ERROR_MOD_NOT_FOUND 126UL

#define GENERIC_READ 0x80000000UL
#define FILE_SHARE_READ 0x00000001UL
#define FILE_SHARE_WRITE 0x00000002UL
#define OPEN_EXISTING 3UL
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010UL
#define FILE_ATTRIBUTE_NORMAL 0x00000080UL
#define FILE_BEGIN 0UL

#define PAGE_READWRITE 0x04UL
#define FILE_MAP_WRITE 0x0002UL
#define FILE_MAP_READ 0x0004UL

#define SYNCHRONIZE 0x00100000UL
#define EVENT_MODIFY_STATE 0x0002UL
#define PROCESS_DUP_HANDLE 0x0040UL
#define DUPLICATE_CLOSE_SOURCE 0x00000001UL
#define STILL_ACTIVE 259UL
#define CREATE_SUSPENDED 0x00000004UL
#define CREATE_NO_WINDOW 0x08000000UL
#define STARTF_FORCEOFFFEEDBACK 0x00000080UL
#define JobObjectExtendedLimitInformation 9
#define JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION 0x00000400UL
#define JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE 0x00002000UL
#define ALL_PROCESSOR_GROUPS 0xFFFF

#define SEM_FAILCRITICALERRORS 0x0001U
#define SEM_NOGPFAULTERRORBOX 0x0002U
#define SEM_NOOPENFILEERRORBOX 0x8000U

#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008UL
/* A bit of the characteristics field, which Examine reads at byte 22 of the PE header: 0x2102 &
   0x2000 is nonzero, a DLL; 0x0102 & 0x2000 is zero, a program. */
#define IMAGE_FILE_DLL 0x2000
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200UL
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000UL
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002UL
/* The name argument is then an address inside the module, cast to a string pointer, not text. */
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004UL
#define CP_ACP 0U
#define CP_UTF8 65001U
#define TLS_OUT_OF_INDEXES ((DWORD)0xFFFFFFFF)

/* Handles, processes, jobs. */
NFCINIT_WINAPI_IMPORT BOOL WINAPI CloseHandle(HANDLE object);
NFCINIT_WINAPI_IMPORT HANDLE WINAPI GetCurrentProcess(void);
NFCINIT_WINAPI_IMPORT DWORD WINAPI GetCurrentProcessId(void);
NFCINIT_WINAPI_IMPORT HANDLE WINAPI OpenProcess(DWORD access, BOOL inherit, DWORD process_id);
NFCINIT_WINAPI_IMPORT BOOL WINAPI DuplicateHandle(HANDLE source_process, HANDLE source,
                                                  HANDLE target_process, HANDLE* target,
                                                  DWORD access, BOOL inherit, DWORD options);
NFCINIT_WINAPI_IMPORT BOOL WINAPI CreateProcessW(
    LPCWSTR application, LPWSTR command_line, SECURITY_ATTRIBUTES* process_attributes,
    SECURITY_ATTRIBUTES* thread_attributes, BOOL inherit_handles, DWORD flags, LPVOID environment,
    LPCWSTR folder, STARTUPINFOW* startup, PROCESS_INFORMATION* information);
NFCINIT_WINAPI_IMPORT DWORD WINAPI ResumeThread(HANDLE thread);
NFCINIT_WINAPI_IMPORT BOOL WINAPI TerminateProcess(HANDLE process, UINT exit_code);
NFCINIT_WINAPI_IMPORT BOOL WINAPI GetExitCodeProcess(HANDLE process, DWORD* exit_code);
__declspec(noreturn) NFCINIT_WINAPI_IMPORT void WINAPI ExitProcess(UINT exit_code);
NFCINIT_WINAPI_IMPORT UINT WINAPI SetErrorMode(UINT mode);
NFCINIT_WINAPI_IMPORT LPWSTR WINAPI GetCommandLineW(void);
NFCINIT_WINAPI_IMPORT HANDLE WINAPI CreateJobObjectW(SECURITY_ATTRIBUTES* attributes, LPCWSTR name);
NFCINIT_WINAPI_IMPORT BOOL WINAPI SetInformationJobObject(HANDLE job, int information_class,
                                                          LPVOID information, DWORD length);
NFCINIT_WINAPI_IMPORT BOOL WINAPI AssignProcessToJobObject(HANDLE job, HANDLE process);

/* Synchronisation and shared memory. */
NFCINIT_WINAPI_IMPORT HANDLE WINAPI CreateEventW(SECURITY_ATTRIBUTES* attributes, BOOL manual_reset,
                                                 BOOL initial_state, LPCWSTR name);
NFCINIT_WINAPI_IMPORT BOOL WINAPI SetEvent(HANDLE event);
NFCINIT_WINAPI_IMPORT BOOL WINAPI ResetEvent(HANDLE event);
NFCINIT_WINAPI_IMPORT DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);
NFCINIT_WINAPI_IMPORT DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* objects,
                                                          BOOL wait_all, DWORD milliseconds);
NFCINIT_WINAPI_IMPORT HANDLE WINAPI CreateFileMappingW(HANDLE file, SECURITY_ATTRIBUTES* attributes,
                                                       DWORD protection, DWORD size_high,
                                                       DWORD size_low, LPCWSTR name);
NFCINIT_WINAPI_IMPORT LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high,
                                                  DWORD offset_low, SIZE_T size);
NFCINIT_WINAPI_IMPORT BOOL WINAPI UnmapViewOfFile(LPCVOID view);
NFCINIT_WINAPI_IMPORT DWORD WINAPI GetActiveProcessorCount(WORD group);
NFCINIT_WINAPI_IMPORT BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
NFCINIT_WINAPI_IMPORT BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);

/* Thread-local slots and the heap. */
NFCINIT_WINAPI_IMPORT DWORD WINAPI TlsAlloc(void);
NFCINIT_WINAPI_IMPORT BOOL WINAPI TlsFree(DWORD index);
NFCINIT_WINAPI_IMPORT LPVOID WINAPI TlsGetValue(DWORD index);
NFCINIT_WINAPI_IMPORT BOOL WINAPI TlsSetValue(DWORD index, LPVOID value);
NFCINIT_WINAPI_IMPORT HANDLE WINAPI GetProcessHeap(void);
NFCINIT_WINAPI_IMPORT LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T size);
NFCINIT_WINAPI_IMPORT BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID memory);

/* Files, modules, errors and text. */
NFCINIT_WINAPI_IMPORT DWORD WINAPI GetLastError(void);
NFCINIT_WINAPI_IMPORT HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD share,
                                                SECURITY_ATTRIBUTES* attributes, DWORD disposition,
                                                DWORD flags, HANDLE template_file);
NFCINIT_WINAPI_IMPORT HANDLE WINAPI CreateFileW(LPCWSTR path, DWORD access, DWORD share,
                                                SECURITY_ATTRIBUTES* attributes, DWORD disposition,
                                                DWORD flags, HANDLE template_file);
NFCINIT_WINAPI_IMPORT BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* read,
                                           LPVOID overlapped);
NFCINIT_WINAPI_IMPORT DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, LONG* distance_high,
                                                  DWORD method);
NFCINIT_WINAPI_IMPORT DWORD WINAPI GetFileAttributesA(LPCSTR path);
NFCINIT_WINAPI_IMPORT DWORD WINAPI GetFileAttributesW(LPCWSTR path);
NFCINIT_WINAPI_IMPORT DWORD WINAPI GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer,
                                                    LPSTR* file_part);
NFCINIT_WINAPI_IMPORT DWORD WINAPI GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer,
                                                    LPWSTR* file_part);
NFCINIT_WINAPI_IMPORT DWORD WINAPI SearchPathA(LPCSTR folders, LPCSTR file, LPCSTR extension,
                                               DWORD size, LPSTR buffer, LPSTR* file_part);
NFCINIT_WINAPI_IMPORT DWORD WINAPI SearchPathW(LPCWSTR folders, LPCWSTR file, LPCWSTR extension,
                                               DWORD size, LPWSTR buffer, LPWSTR* file_part);
NFCINIT_WINAPI_IMPORT HMODULE WINAPI LoadLibraryA(LPCSTR path);
NFCINIT_WINAPI_IMPORT HMODULE WINAPI LoadLibraryExA(LPCSTR path, HANDLE reserved, DWORD flags);
NFCINIT_WINAPI_IMPORT HMODULE WINAPI LoadLibraryW(LPCWSTR path);
NFCINIT_WINAPI_IMPORT HMODULE WINAPI LoadLibraryExW(LPCWSTR path, HANDLE reserved, DWORD flags);
NFCINIT_WINAPI_IMPORT BOOL WINAPI FreeLibrary(HMODULE module);
NFCINIT_WINAPI_IMPORT FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
NFCINIT_WINAPI_IMPORT HMODULE WINAPI GetModuleHandleA(LPCSTR name);
NFCINIT_WINAPI_IMPORT HMODULE WINAPI GetModuleHandleW(LPCWSTR name);
NFCINIT_WINAPI_IMPORT BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module);
NFCINIT_WINAPI_IMPORT DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size);
NFCINIT_WINAPI_IMPORT DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size);
NFCINIT_WINAPI_IMPORT DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR value, DWORD size);
NFCINIT_WINAPI_IMPORT DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD message,
                                                  DWORD language, LPWSTR buffer, DWORD size,
                                                  void* arguments);
NFCINIT_WINAPI_IMPORT int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text,
                                                     int length, LPWSTR wide, int wide_length);
NFCINIT_WINAPI_IMPORT int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide,
                                                     int wide_length, LPSTR text, int length,
                                                     LPCSTR default_char, BOOL* used_default);

#if defined(__cplusplus)
}
#endif

#endif
