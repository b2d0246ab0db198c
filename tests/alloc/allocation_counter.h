// Counts heap allocations (malloc and friends, every operator new) made
// between the two calls.  Single-threaded use only.
#ifndef NFCINIT_ALLOCATION_COUNTER_H
#define NFCINIT_ALLOCATION_COUNTER_H

void Start_Counting_Allocations();

// Stops counting and returns how many allocations were made since the start.
long Stop_Counting_Allocations();

#endif
