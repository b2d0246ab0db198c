// nfcinit as the tests of this folder run it: the program the build names
// (NFCINIT_PROGRAM: the native nfcinit, or nfcinit.exe beside nfcinit.dll
// and the simulated ANTINTERFACE.DLL), the session it recorded
// (NFCINIT_SESSION_TRACE), and what it prints, read as text.
#ifndef NFCINIT_TESTS_CLI_NFCINIT_UNDER_TEST_H
#define NFCINIT_TESTS_CLI_NFCINIT_UNDER_TEST_H

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

// Where a bare "\n" stands in text that should end every line with
// "\r\n", as a Windows program writes text; "" when nowhere.
inline std::string Bare_Line_Feed(const std::string& text) {
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    if (at == 0 || text[at - 1] != '\r') return "a bare line feed at byte " + std::to_string(at);
  return "";
}

// text with each "\r\n" as "\n", the line end the expectations are written with.
inline std::string With_Line_Feeds(const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') lines += text[i];
  return lines;
}

// Runs nfcinit (process.h has the rest).  On Windows it also checks that
// every line it wrote ends in CRLF, and gives its output with "\n" ends.
inline Process_Result Run_Nfcinit(const std::vector<std::string>& arguments, const char* settings,
                                  const std::string& input, const Process_Options& options = {}) {
  Process_Result result = Run_Process(NFCINIT_PROGRAM, arguments, settings, input, options);
#ifdef _WIN32
  std::string command = "nfcinit.exe";
  for (const std::string& argument : arguments) command += " " + argument.substr(0, 60);
  EXPECT_EQ(Bare_Line_Feed(result.out), "") << "standard output of " << command;
  EXPECT_EQ(Bare_Line_Feed(result.err), "") << "standard error of " << command;
  result.out = With_Line_Feeds(result.out);
  result.err = With_Line_Feeds(result.err);
#endif
  return result;
}

inline std::string Read_File(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A trace with the values that differ from run to run (the time of each
// transfer and the thread's id) masked.
inline std::string Masked(const std::string& trace) {
  static const std::regex kVarying(" (t|thread)=[0-9]+");
  return std::regex_replace(trace, kVarying, " $1=*");
}

// What a traced run prints without its trace (docs/trace-format.md): the
// host's own lines.
inline std::string Untraced(const std::string& trace) {
  std::istringstream lines(trace);
  std::string untraced;
  for (std::string line; std::getline(lines, line);) {
    bool traced = false;
    for (const char* start : {">>>", "<<<", "    ", "send ", "recv ", "nfcinit-trace "})
      traced = traced || line.rfind(start, 0) == 0;
    if (!traced) untraced += line + "\n";
  }
  return untraced;
}

#endif
