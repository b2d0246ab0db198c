// nfcinit.dll as a host binds to it: loaded by file name, each operation
// looked up in the export table by its decorated name and by its ordinal.
// The stand-in ANTINTERFACE.DLL beside it is the scripted fake antenna,
// reached the same way.
#ifndef NFCINIT_DLL_BINDING_H
#define NFCINIT_DLL_BINDING_H

#include <windows.h>

#include "../cases/case_runner.h"

struct Published_Export {
  const char* name;
  WORD ordinal;
};

// In the order of the fields of Operations.
extern const Published_Export kPublishedExports[6];

// Resolves all six operations both ways into by_name and by_ordinal; checks
// (as the caller's line) that each is found and that both ways give the
// same address.  False if any is missing.
bool Resolve_Operations(HMODULE nfcinit, Operations* by_name, Operations* by_ordinal,
                        const char* file, int line);

// The fake's controls, from the ANTINTERFACE.DLL that the loader bound to
// nfcinit.dll.  False (after a failed check) if it is not the stand-in.
bool Resolve_Fake(Fake_Api* fake, const char* file, int line);

// nfcinit.dll loaded, its six operations resolved both ways, and the
// fake's controls found in the ANTINTERFACE.DLL bound to it.
struct Loaded {
  HMODULE module = nullptr;
  Operations by_name{}, by_ordinal{};
  Fake_Api fake{};
};

// Loads nfcinit.dll into loaded; checks each step as the caller's line.
// False if any step failed.
bool Load(Loaded* loaded, const char* file, int line);

#endif
