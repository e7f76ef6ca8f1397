// lkranges: the free address ranges of the classes.
//
// Each class keeps the ranges its -A options gave (ps_ranges); the master
// free list holds the ranges of all classes together, built once before
// placement and then only shrunk and split as psects take their units out.
// Addresses of ranges count address units.  Without -D options a range is
// compared with psect addresses divided by the psect's delta; once any -D
// option was given, each class's own delta is used.
#ifndef ZV_LKRANGES_H
#define ZV_LKRANGES_H

#include <cstdint>
#include <vector>

#include "lkrecords.h"

struct LinkRanges {
  std::vector<RangeEntry> master;  // the master free list
  bool built = false;
  // The snapshot that map_link_to_load reads, taken on its first use.
  bool snapshotTaken = false;
  std::vector<RangeEntry> snapshot;
};
extern LinkRanges lk_ranges;

// Adds a range entry to a list (a class's own ranges or the master list).
void add_range(std::vector<RangeEntry> &list, LinkPsect *cls, uint32_t start, uint32_t length,
               uint32_t overrun, uint32_t load);
// Takes the units [low, high) (load addresses) out of every range of the
// classes of a space.
void remove_range(std::vector<RangeEntry> &list, uint32_t low, uint32_t high, uint8_t space);
// Removes a psect's placed load units from the master list.
void ranges_removePlaced(uint32_t load, uint32_t bytes, const LinkPsect *ps);
// Builds the master list from the classes' ranges, marks the ranges that
// overlap others as TOP and takes the DABS ranges out.
void build_free_list();
// The load address of a link address according to the class ranges.
uint32_t map_link_to_load(uint32_t address, uint8_t space);

// Chain allocation.  Psects of classes with address ranges are placed by
// chain allocation into the free ranges of their class.  This build places
// none of them: auto_allocate leaves them unplaced (the default placement
// then places them after the last placed psect, with warning 526), and
// alloc_in_class reports no placement.
void auto_allocate();
bool alloc_in_class(LinkPsect *cls, LinkPsect *ps, uint32_t low, uint32_t &link, uint32_t &load,
                    bool top);

#endif
