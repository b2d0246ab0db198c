// Runs every request case against the real nfcinit.dll, once through the
// operations found by name and once through those found by ordinal, with
// the stand-in ANTINTERFACE.DLL as the antenna.
//   run_cases.exe FILE.cases...
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dll_binding.h"
#include "wine_ok.h"

namespace {

// "file:line: [case] what" -> "file:line: Test failed: by way: [case] what"
std::string Wine_Style(const std::string& failure, const char* way) {
  const std::string failed = std::string("Test failed: ") + way + ": ";
  const size_t at = failure.find(": [");
  if (at == std::string::npos) return failed + failure;
  return failure.substr(0, at + 2) + failed + failure.substr(at + 2);
}

void Run_All(const std::vector<Case>& cases, const Operations& operations, const Fake_Api& fake,
             const char* way) {
  for (const Case& test_case : cases) {
    const std::string context =
        test_case.file + ":" + std::to_string(test_case.line) + " [" + test_case.name + "] " + way;
    set_context(context.c_str());
    const std::vector<std::string> failures = Run_Case(test_case, operations, fake);
    if (failures.empty()) pass_check();
    for (const std::string& failure : failures) fail_located(Wine_Style(failure, way).c_str());
  }
  set_context("between cases");
}

}  // namespace

int main(int argc, char** argv) {
  ok(argc > 1, "usage: run_cases FILE.cases...");
  Loaded nfcinit;
  if (!Load(&nfcinit, __FILE__, __LINE__)) return finish_checks();

  for (int i = 1; i < argc; ++i) {
    std::vector<Case> cases;
    std::string error;
    if (!ok(Load_Cases(argv[i], &cases, &error), "%s", error.c_str())) continue;
    ok(!cases.empty(), "%s holds no cases", argv[i]);
    Run_All(cases, nfcinit.by_name, nfcinit.fake, "by name");
    Run_All(cases, nfcinit.by_ordinal, nfcinit.fake, "by ordinal");
    std::printf("%s: %zu cases, each by name and by ordinal\n", argv[i], cases.size());
  }
  ok(FreeLibrary(nfcinit.module), "FreeLibrary(nfcinit.dll) failed: error %lu", GetLastError());
  return finish_checks();
}
