// nfcinit.dll as a host binds to it: loaded by file name, each operation
// looked up in the export table by its decorated name and by its ordinal.
// The stand-in ANTINTERFACE.DLL beside it is the scripted fake antenna,
// reached the same way.  A 64-bit host binds to nfcinit64.dll the same way
// (NFCINIT_DLL_NAME, the names of nfcinit_loader.h).
#ifndef NFCINIT_DLL_BINDING_H
#define NFCINIT_DLL_BINDING_H

#include <windows.h>

#include "../cases/case_runner.h"
#include "nfcinit_loader.h"

// An export of nfcinit.dll as src/nfcinit.def publishes it.
struct Published_Export {
  const char* plain;  // the operation's own name, "DSL_REQ"
  const char* name;   // its decorated name in the export table
  WORD ordinal;
};

enum { kPublishedCount = 6 };

// In the order of the .def.
extern const Published_Export kPublishedExports[kPublishedCount];

// The decorated name of the operation called plain ("DSL_REQ"), for
// messages; plain itself if the .def has no such operation.
const char* Published_Name(const char* plain);

// Resolves all six operations both ways into by_name and by_ordinal; checks
// (as the caller's line) that each is found and that both ways give the
// same address.  False if any is missing.
bool Resolve_Operations(HMODULE nfcinit, Operations* by_name, Operations* by_ordinal,
                        const char* file, int line);

// The fake's controls: in a 32-bit host from the ANTINTERFACE.DLL that the
// loader bound to nfcinit.dll (local_fake.cpp), in a 64-bit one from the
// fake's shared state in the bridge's helper (tests/bridge/remote_fake.cpp).
// False (after a failed check) if there is no stand-in to reach.
bool Resolve_Fake(Fake_Api* fake, const char* file, int line);

// Puts address into slot, through the generic function pointer type, which
// any function type may be cast to and from.
template <typename Function>
void Bind_Function(Function* slot, FARPROC address) {
  *slot = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// nfcinit.dll loaded, its six operations resolved both ways, and the
// fake's controls found.
struct Loaded {
  HMODULE module = nullptr;
  Operations by_name{}, by_ordinal{};
  Fake_Api fake{};
};

// Loads nfcinit.dll into loaded; checks each step as the caller's line.
// False if any step failed.
bool Load(Loaded* loaded, const char* file, int line);

#endif
