// The unused-memory table of the linker's TMF map file: the free ranges of
// every linker class after a link, which the stack placement of the final
// link reads from the prelink's map.
#ifndef ZV_DRIVER_TMFUNUSED_H
#define ZV_DRIVER_TMFUNUSED_H

#include <cstdint>
#include <functional>

// Reads the file into fresh tables: true when it opens, begins with "%TMF"
// and holds its eight sections (the tables are then filled from its
// "%UNUSED" section); false otherwise, with empty tables.
bool tmfu_load(const char *path);
// Forgets the tables.
void tmfu_term(void);
// Every unused range, in file order: class, low and high address (both
// included), the class's addressing unit.
void tmfu_unused_foreach(
    const std::function<void(const char *cls, uint64_t lo, uint64_t hi, uint32_t delta)> &fn);

#endif
