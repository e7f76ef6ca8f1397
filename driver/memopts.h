// The memory range options --rom= and --ram=: keep the device's ranges, add
// or remove address ranges, clear the memory, or take the ranges of another
// memory space.
#ifndef ZV_DRIVER_MEMOPTS_H
#define ZV_DRIVER_MEMOPTS_H

#include <cstdint>

struct MvOption;
struct mem_space;

// The memory space of that name in the driver's list, or a new one with
// these fields; `data_space` sends it to the debug converter's data spaces.
mem_space *driver_space(const char *name, const char *desc, uint32_t id, uint32_t unit,
                        bool data_space);

// The handler of --rom (the program-memory space) and --ram (the data-memory
// space); other options have no target space.
void mem_range_option(MvOption *record, const char *argument);

#endif
