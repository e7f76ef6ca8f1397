// The memory range options --rom= and --ram=: keep the device's ranges, add
// or remove address ranges, clear the memory, or take the ranges of another
// memory space.
#ifndef ZV_DRIVER_MEMOPTS_H
#define ZV_DRIVER_MEMOPTS_H

struct MvOption;

// The handler of --rom (the program-memory space) and --ram (the data-memory
// space); other options have no target space.
void mem_range_option(MvOption *record, const char *argument);

#endif
