// What the two sides of the bare hand-off share (bridge_bench,
// handoff_partner): the number of the round asked and of the one answered.
#ifndef NFCINIT_BENCH_BRIDGE_HANDOFF_ROUNDS_H
#define NFCINIT_BENCH_BRIDGE_HANDOFF_ROUNDS_H

struct Handoff_Rounds {
  unsigned asked;
  unsigned answered;
};

#endif
