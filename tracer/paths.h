// Paths of any length, as the tracer meets them: read through the wide
// API, handed to the file functions in the \\?\ form when they are too
// long for the plain one, and written to the trace as the ANSI functions
// would give them.
#ifndef NFCINIT_TRACER_PATHS_H
#define NFCINIT_TRACER_PATHS_H

#include <windows.h>

#include <string>

// The value of the environment variable (an ASCII name); "" when it is
// unset or empty.
std::wstring Environment_Variable(const char* name);

// The file module was loaded from (null: the host's exe).
std::wstring Module_Path(HMODULE module);

// The user's temporary folder, with its last separator.
std::wstring Temporary_Folder();

// path made full (relative to the current folder); path itself when
// Windows cannot make it so.
std::wstring Full_Path(const std::wstring& path);

// What the file functions take for a full path: itself, or with \\?\ (or
// \\?\UNC\) in front when it has MAX_PATH characters or more.
std::wstring Path_For_Windows(const std::wstring& full);

// The folder of path, with its last separator; "" when it has none.
std::wstring Folder_Of(const std::wstring& path);

// text in the ANSI code page; what it cannot hold becomes '?'.
std::string Ansi(const std::wstring& text);

// text of the ANSI code page in UTF-16.
std::wstring Wide(const std::string& text);

#endif
