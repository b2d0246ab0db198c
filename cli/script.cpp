// run FILE|-: one subcommand a line, as on the command line without
// "nfcinit" and without options.  Blank lines and # comments are skipped.
// Stops at the first line that fails, naming it, unless --keep-going.
#include <fstream>
#include <iostream>
#include <sstream>

#include "subcommands.h"

namespace {

Words Split_Words(const std::string& line) {
  std::istringstream stream(line);
  Words words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

std::string Without_Comment(const std::string& line) {
  std::string text = line.substr(0, line.find('#'));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

Outcome Run_Command(Host& host, const Words& words) {
  if (words.size() > 1 && words[1] == "--from-trace") return Run_From_Trace(host, words);
  Expect_Arguments(words, 1, 1, "FILE|-");
  const std::string& path = words[1];
  const std::string name = path == "-" ? std::string("standard input") : path;
  std::ifstream file;
  if (path != "-") {
    file.open(path);
    if (!file)
      throw Usage_Error("run: cannot read \"" + path +
                        "\"; give a readable file, or - for standard input");
  }
  std::istream& input = path == "-" ? std::cin : file;

  Outcome first_failure = Outcome::kSuccess;
  int failed = 0;
  int first_failed_line = 0;
  int line_number = 0;
  for (std::string line; std::getline(input, line);) {
    ++line_number;
    const Words line_words = Split_Words(Without_Comment(line));
    if (line_words.empty()) continue;
    const std::string where = name + " line " + std::to_string(line_number) + " \"" +
                              Trimmed(Without_Comment(line)) + "\"";
    Outcome outcome = Outcome::kSuccess;
    std::string reason;
    try {
      host.Set_Last_Result("");
      outcome = Run_Subcommand(host, line_words, true);
      reason = host.Last_Result();
    } catch (const Usage_Error& error) {
      outcome = Outcome::kUsage;
      reason = error.what();
    }
    // Setup_Error passes through: no later line could work either.
    if (outcome == Outcome::kSuccess) continue;
    std::cout.flush();
    if (failed++ == 0) {
      first_failure = outcome;
      first_failed_line = line_number;
    }
    if (!host.Options().keep_going) {
      std::cerr << "nfcinit: run stopped at " << where << ": " << reason << '\n';
      return outcome;
    }
    std::cerr << "nfcinit: " << where << " failed: " << reason << '\n';
  }
  if (failed > 0) {
    std::cerr << "nfcinit: run: " << failed << (failed == 1 ? " line" : " lines") << " of " << name
              << " failed, the first at line " << first_failed_line << '\n';
  }
  return first_failure;
}
