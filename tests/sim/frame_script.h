// Frame scripts for the simulated module, one exchange per line:
//
//   >>> 08 21 03 11 22 aa bb cc     Ant_Send must take the whole frame
//   >>> 03 21 07 : sent 2           ... or return 2 (or -1)
//   <<< 06 03 00 aa bb cc           Ant_Recv must return exactly this reply
//   <<< 09 02 00 : max 3            ... offered 3 bytes, it must write these
//   <<< 03 07 00 : returns 0        ... write these and return 0, not the count
//   <<< none                        Ant_Recv must return a negative value
//
// HEX may use fill:N for the N bytes 00 01 02 ...; ">>>" alone sends an
// empty frame.
#ifndef NFCINIT_TESTS_SIM_FRAME_SCRIPT_H
#define NFCINIT_TESTS_SIM_FRAME_SCRIPT_H

#include <string>
#include <vector>

// Runs script against Ant_Send and Ant_Recv; returns one message per
// mismatch, each naming the script line.
std::vector<std::string> Run_Frame_Script(const std::string& script);

#endif
