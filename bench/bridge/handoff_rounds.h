// What the two sides of the bare hand-off share (bridge_bench,
// handoff_partner): the number of the round asked and of the one answered,
// each side's sleeping flag for the bridge's own hand-off (bridge/handoff.h),
// and whether the partner is to end.
#ifndef NFCINIT_BENCH_BRIDGE_HANDOFF_ROUNDS_H
#define NFCINIT_BENCH_BRIDGE_HANDOFF_ROUNDS_H

struct Handoff_Rounds {
  unsigned asked;
  unsigned answered;
  unsigned asker_sleeping;
  unsigned partner_sleeping;
  unsigned end;
};

// How the two sides hand each round over:
//   event     a pair of auto-reset events, nothing else
//   spin      the shared words, watched for ever
//   fixed     the bridge's hand-off with a spin of its whole length before
//             every block, as the bridge made it before its spin adapted
//   adaptive  the bridge's hand-off as it is, each side with its history
enum class Hand_Off_Kind { kEvent, kSpin, kFixed, kAdaptive };

inline const char* Kind_Word(Hand_Off_Kind kind) {
  switch (kind) {
    case Hand_Off_Kind::kEvent:
      return "event";
    case Hand_Off_Kind::kSpin:
      return "spin";
    case Hand_Off_Kind::kFixed:
      return "fixed";
    default:
      return "adaptive";
  }
}

#endif
