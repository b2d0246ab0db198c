#include "report.h"

std::string Windows_Error_Text(DWORD code) {
  char text[256] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == '.' || text[length - 1] == ' '))
    --length;
  const std::string message = length > 0 ? std::string(text, length) : "Windows error";
  return message + " (error " + std::to_string(code) + ")";
}

void Report(const std::string& line, bool on_console) {
  const std::string text = "nfcinit tracer: " + line;
  OutputDebugStringA((text + "\n").c_str());
  if (!on_console) return;
  // A program without a console (a GUI host) has no standard error.
  HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  if (console == nullptr || console == INVALID_HANDLE_VALUE) return;
  const std::string console_line = text + "\r\n";
  DWORD written = 0;
  WriteFile(console, console_line.data(), static_cast<DWORD>(console_line.size()), &written,
            nullptr);
}
