/*
 * Looks up the library's exports by name and by ordinal and fills one set of operations from each,
 * so tests can call through either. The lookups and the binding run over one table expanded from
 * the export list, and binding goes by plain name, so the order of that list does not matter. Load
 * goes from the library to its operations and then to the fake, and stops at the first step that
 * fails.
 */
#include "dll_binding.h"

#include <cstring>

#include "wine_ok.h"

// Straight from src/nfcinit.def, through the names nfcinit_loader.h has
// from it.
#define NFCINIT_PUBLISHED(name, decorated, ordinal) {#name, decorated, ordinal},
const Published_Export kPublishedExports[kPublishedCount] = {NFCINIT_EXPORTS(NFCINIT_PUBLISHED)};
#undef NFCINIT_PUBLISHED

namespace {

// With fewer exports the last entries of the table would hold null names, which strcmp must not
// get.
static_assert(NFCINIT_EXPORT_COUNT == kPublishedCount, "nfcinit.def exports six operations");

// Puts address into the field of operations that the export named plain
// (the operation's own name) belongs in; false for a name that is none of
// the six.
bool Bind_Named(Operations* operations, const char* plain, FARPROC address) {
  // The comma discards what Bind_Function yields and returns true for a known name.
  if (std::strcmp(plain, "Find_Target") == 0)
    return Bind_Function(&operations->find_target, address), true;
  if (std::strcmp(plain, "DEP_REQ") == 0) return Bind_Function(&operations->dep_req, address), true;
  if (std::strcmp(plain, "RLS_REQ") == 0) return Bind_Function(&operations->rls_req, address), true;
  if (std::strcmp(plain, "DSL_REQ") == 0) return Bind_Function(&operations->dsl_req, address), true;
  if (std::strcmp(plain, "WUP_REQ") == 0) return Bind_Function(&operations->wup_req, address), true;
  if (std::strcmp(plain, "Target") == 0) return Bind_Function(&operations->target, address), true;
  return false;
}

// Catches a name listed twice: each entry binds, yet another operation stays null.
bool All_Bound(const Operations& operations) {
  return operations.find_target && operations.dep_req && operations.rls_req && operations.dsl_req &&
         operations.wup_req && operations.target;
}

}  // namespace

// An unknown name comes back as it was given.
const char* Published_Name(const char* plain) {
  for (const Published_Export& e : kPublishedExports)
    if (std::strcmp(e.plain, plain) == 0) return e.name;
  return plain;
}

bool Resolve_Operations(HMODULE nfcinit, Operations* by_name, Operations* by_ordinal,
                        const char* file, int line) {
  FARPROC named[kPublishedCount], numbered[kPublishedCount];
  bool all = true;
  for (int i = 0; i < kPublishedCount; ++i) {
    const Published_Export& e = kPublishedExports[i];
    named[i] = GetProcAddress(nfcinit, e.name);
    // MAKEINTRESOURCEA puts the ordinal where the name pointer goes; GetProcAddress tells them
    // apart by the zero high part.
    numbered[i] = GetProcAddress(nfcinit, MAKEINTRESOURCEA(e.ordinal));
    // With &= the check runs even after a failure, so one run reports each export that is wrong.
    all &= ok_at(file, line, named[i] != nullptr, "no export named %s", e.name);
    all &= ok_at(file, line, numbered[i] != nullptr, "no export at ordinal %u (%s)", e.ordinal,
                 e.name);
    all &= ok_at(file, line, named[i] == numbered[i], "%s is at %p by name but %p by ordinal %u",
                 e.name, reinterpret_cast<void*>(named[i]), reinterpret_cast<void*>(numbered[i]),
                 e.ordinal);
  }
  // Until here the caller's operations are untouched.
  if (!all) return false;
  *by_name = Operations{};
  *by_ordinal = Operations{};
  for (int i = 0; i < kPublishedCount; ++i) {
    const char* plain = kPublishedExports[i].plain;
    if (!ok_at(file, line,
               Bind_Named(by_name, plain, named[i]) && Bind_Named(by_ordinal, plain, numbered[i]),
               "nfcinit.def exports %s, which is none of the six operations",
               kPublishedExports[i].name))
      return false;
  }
  return ok_at(file, line, All_Bound(*by_name) && All_Bound(*by_ordinal),
               "nfcinit.def leaves one of the six operations out");
}

bool Load(Loaded* loaded, const char* file, int line) {
  loaded->module = LoadLibraryA(NFCINIT_DLL_NAME);
  // GetLastError is read as an argument, before ok_at can change it.
  if (!ok_at(file, line, loaded->module != nullptr,
             "LoadLibrary(" NFCINIT_DLL_NAME ") failed: error %lu", GetLastError()))
    return false;
  return Resolve_Operations(loaded->module, &loaded->by_name, &loaded->by_ordinal, file, line) &&
         Resolve_Fake(&loaded->fake, file, line);
}
