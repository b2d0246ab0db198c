// A whole conversation with one target: find it, query it, exchange data,
// deselect, wake, exchange again, release.  Stops at the first step that
// does not succeed.
#include <iostream>
#include <iterator>
#include <sstream>

#include "json.h"
#include "messages.h"
#include "subcommands.h"

namespace {

struct Session_Step {
  const char* what;
  const char* line;  // the step as a script line
};

// "hello" (68 65 6c 6c 6f), and "world" below: each echo is easy to tell
// from the other.
const Session_Step kSteps[] = {
    {"find a target", "find-target 0 0 0 0 0 0 0 0"},
    {"query it", "target"},
    {"exchange data (mode 0)", "dep 0 0 0 68656c6c6f"},
    {"deselect it", "dsl"},
    {"wake it", "wup"},
    {"exchange data again (mode 1)", "dep 1 0 0 776f726c64"},
    {"release it", "rls 0 0"},
};

Words Split_Words(const char* line) {
  std::istringstream stream(line);
  Words words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

}  // namespace

Outcome Session_Command(Host& host, const Words& words) {
  Expect_Arguments(words, 0, 0, "");
  host.Library();
  const bool json = host.Options().json;
  const int count = static_cast<int>(std::size(kSteps));
  const std::string outer = host.Context();  // the script line, in a script
  for (int i = 0; i < count; ++i) {
    const Session_Step& step = kSteps[i];
    if (json)
      host.Set_Context(outer + (outer.empty() ? "" : ",") + "\"step\":" + Json_String(step.what));
    else
      std::cout << "session: " << step.what << '\n';
    host.Set_In_Session(true);
    const Outcome outcome = Run_Subcommand(host, Split_Words(step.line), true);
    host.Set_In_Session(false);
    host.Set_Context(outer);
    if (outcome != Outcome::kSuccess) {
      Print_Error("session stopped at step " + std::to_string(i + 1) + " of " +
                  std::to_string(count) + " (" + step.what + ")");
      return outcome;
    }
  }
  if (!json) std::cout << "session: all " << count << " steps succeeded\n";
  return Outcome::kSuccess;
}
