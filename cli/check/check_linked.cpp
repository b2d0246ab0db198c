// nfcinit check natively: the library and the simulated module are linked
// into nfcinit, so there is no DLL to look for.
#include "check.h"
#include "nfcinit.h"

Antenna_Kind Check_Libraries(const Host_Options& /*options*/, Check_Host /*host*/,
                             Check_Report* report) {
  report->Part("nfcinit " NFCINIT_VERSION_STRING
               ": the library and the simulated module are built in; no DLL is loaded");
  Antenna_Kind antenna;
  antenna.simulated = true;
  return antenna;
}

// Only the loaders of nfcinit.dll on Windows read NFCINIT_ANTENNA.
void Check_Antenna_Variable(Check_Report* /*report*/) {}
