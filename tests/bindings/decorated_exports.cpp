// The test library that the C# and Python bindings are tested against
// natively: the operations exported under nfcinit.dll's decorated
// names, and again under nfcinit64.dll's (bridge/nfcinit64.def) with its
// Nfcinit_Bridge_Error, forwarding to the library linked with the
// simulated module.
//
// Neither GNU ld nor lld will put a name with '@' into a dynamic symbol
// table (they read it as a symbol version), so each forward is defined
// under a stand-in of the same length ('?' as X, '@' as _) and
// rename_exports.py writes the decorated names from src/nfcinit.def over
// the stand-ins after the link.  A stand-in left over fails that step.
#include <string>

#include "nfcinit.h"
#include "simulator.h"

#define NFCINIT_TEST_EXPORT extern "C" __attribute__((visibility("default")))

// Each operation's forward, for each set of names, written from
// facts/operations.toml (docs/testing.md says how).
// generated:begin test-exports-cpp (from facts/operations.toml; docs/testing.md)
// nfcinit.dll's names.
NFCINIT_TEST_EXPORT int XFind_Target__YGHHEEEEEEEEEPAE_Z(int handle, unsigned char p1,
                                                         unsigned char p2, unsigned char p3,
                                                         unsigned char p4, unsigned char p5,
                                                         unsigned char p6, unsigned char p7,
                                                         unsigned char p8, unsigned char count,
                                                         unsigned char* data) {
  return Find_Target(handle, p1, p2, p3, p4, p5, p6, p7, p8, count, data);
}
NFCINIT_TEST_EXPORT int XDEP_REQ__YGHHEEEEPAE_Z(int handle, unsigned char mode, unsigned char p1,
                                                unsigned char p2, unsigned char count,
                                                unsigned char* data) {
  return DEP_REQ(handle, mode, p1, p2, count, data);
}
NFCINIT_TEST_EXPORT int XRLS_REQ__YGHHEE_Z(int handle, unsigned char p1, unsigned char p2) {
  return RLS_REQ(handle, p1, p2);
}
NFCINIT_TEST_EXPORT int XDSL_REQ__YGHH_Z(int handle) { return DSL_REQ(handle); }
NFCINIT_TEST_EXPORT int XWUP_REQ__YGHH_Z(int handle) { return WUP_REQ(handle); }
NFCINIT_TEST_EXPORT int XTarget__YGHHPAE_Z(int handle, unsigned char* out) {
  return Target(handle, out);
}
// nfcinit64.dll's names, for the bindings in a 64-bit process.
NFCINIT_TEST_EXPORT int XFind_Target__YAHHEEEEEEEEEPEAE_Z(int handle, unsigned char p1,
                                                          unsigned char p2, unsigned char p3,
                                                          unsigned char p4, unsigned char p5,
                                                          unsigned char p6, unsigned char p7,
                                                          unsigned char p8, unsigned char count,
                                                          unsigned char* data) {
  return Find_Target(handle, p1, p2, p3, p4, p5, p6, p7, p8, count, data);
}
NFCINIT_TEST_EXPORT int XDEP_REQ__YAHHEEEEPEAE_Z(int handle, unsigned char mode, unsigned char p1,
                                                 unsigned char p2, unsigned char count,
                                                 unsigned char* data) {
  return DEP_REQ(handle, mode, p1, p2, count, data);
}
NFCINIT_TEST_EXPORT int XRLS_REQ__YAHHEE_Z(int handle, unsigned char p1, unsigned char p2) {
  return RLS_REQ(handle, p1, p2);
}
NFCINIT_TEST_EXPORT int XDSL_REQ__YAHH_Z(int handle) { return DSL_REQ(handle); }
NFCINIT_TEST_EXPORT int XWUP_REQ__YAHH_Z(int handle) { return WUP_REQ(handle); }
NFCINIT_TEST_EXPORT int XTarget__YAHHPEAE_Z(int handle, unsigned char* out) {
  return Target(handle, out);
}
// generated:end test-exports-cpp

namespace {
std::string bridge_reason;
}

// What nfcinit64.dll's Nfcinit_Bridge_Error says, as Test_Set_Bridge_Error
// last set it ("" at first: the call reached nfcinit.dll).
NFCINIT_TEST_EXPORT const char* Nfcinit_Bridge_Error() { return bridge_reason.c_str(); }

NFCINIT_TEST_EXPORT void Test_Set_Bridge_Error(const char* reason) { bridge_reason = reason; }

// The simulated module's settings, for the tests (its trace hook,
// Sim_Set_Trace, has a C name of its own): applies them and starts the
// module afresh.  Returns "" or what is wrong with them.
NFCINIT_TEST_EXPORT const char* Test_Configure(const char* settings) {
  static std::string problem;
  problem = Sim_Configure(settings);
  return problem.c_str();
}
