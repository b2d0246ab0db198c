// A whole conversation with one target: find it, query it, exchange data,
// deselect, wake, exchange again, release.  Stops at the first step that
// does not succeed.
#include <functional>
#include <iostream>
#include <iterator>

#include "messages.h"
#include "subcommands.h"

namespace {

struct Session_Step {
  const char* what;
  const char* operation;
  std::function<int(const Nfcinit_Library&, int)> call;
};

const Session_Step kSteps[] = {
    {"find a target", "Find_Target",
     [](const Nfcinit_Library& library, int handle) {
       return library.find_target(handle, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
     }},
    {"query it", "Target",
     [](const Nfcinit_Library& library, int handle) {
       unsigned char reply[255];
       return library.target(handle, reply);
     }},
    // "hello", and "world" below: each echo is easy to tell from the other.
    {"exchange data (mode 0)", "DEP_REQ",
     [](const Nfcinit_Library& library, int handle) {
       unsigned char hello[] = {0x68, 0x65, 0x6c, 0x6c, 0x6f};
       return library.dep_req(handle, 0, 0, 0, sizeof hello, hello);
     }},
    {"deselect it", "DSL_REQ",
     [](const Nfcinit_Library& library, int handle) { return library.dsl_req(handle); }},
    {"wake it", "WUP_REQ",
     [](const Nfcinit_Library& library, int handle) { return library.wup_req(handle); }},
    {"exchange data again (mode 1)", "DEP_REQ",
     [](const Nfcinit_Library& library, int handle) {
       unsigned char world[] = {0x77, 0x6f, 0x72, 0x6c, 0x64};
       return library.dep_req(handle, 1, 0, 0, sizeof world, world);
     }},
    {"release it", "RLS_REQ",
     [](const Nfcinit_Library& library, int handle) { return library.rls_req(handle, 0, 0); }},
};

}  // namespace

Outcome Session_Command(Host& host, const Words& words) {
  Expect_Arguments(words, 0, 0, "");
  const Nfcinit_Library& library = host.Library();
  const int count = static_cast<int>(std::size(kSteps));
  for (int i = 0; i < count; ++i) {
    const Session_Step& step = kSteps[i];
    std::cout << "session: " << step.what << '\n';
    const Outcome outcome = Report_Result(host, step.operation, step.call(library, host.Handle()));
    if (outcome != Outcome::kSuccess) {
      Print_Error("session stopped at step " + std::to_string(i + 1) + " of " +
                  std::to_string(count) + " (" + step.what + ")");
      return outcome;
    }
  }
  std::cout << "session: all " << count << " steps succeeded\n";
  return Outcome::kSuccess;
}
