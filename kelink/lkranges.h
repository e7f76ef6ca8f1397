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
#include <map>
#include <utility>
#include <vector>

#include "lkrecords.h"

// The highest load end (units) of the psects chain allocation placed in a
// memory space.
struct SpaceUsage {
  uint8_t space = 0;
  uint32_t end = 0;
};
enum : size_t { SPACE_USAGE_MAX = 16 };

// The most ranges one class takes from its -A options: far more than the
// banks and pages of any device's memory (a 2 MB program memory has 8192
// pages of 256 bytes), few enough that every list of free ranges stays small.
enum : size_t { LINK_MAX_CLASS_RANGES = size_t{1} << 20 };

struct LinkRanges {
  std::vector<RangeEntry> master;  // the master free list
  bool built = false;
  // The snapshot that map_link_to_load reads, taken on its first use.
  bool snapshotTaken = false;
  std::vector<RangeEntry> snapshot;
  // Up to SPACE_USAGE_MAX spaces, in the order chain allocation first
  // used them (the __S<space> symbols).
  std::vector<SpaceUsage> spaceUsage;
  // The largest free range of the class of the last failed search (1346,
  // 1347).
  uint32_t largestFree = 0;
  bool acfsmIssued = false;                // the --acfsm message was given
  std::vector<const LinkPsect *> placing;  // the with tree being placed (cycle guard)
  int traceIndent = 0;
};
extern LinkRanges lk_ranges;

// The entries of one list by class and link-to-load difference, in the
// order of their link start, each with the entry of the greatest end at or
// before it: whether an entry covers a new range (the no-op rule of
// add_range) is then a binary search rather than a walk of the list.
struct RangeCover {
  struct Item {
    uint32_t start = 0, end = 0, overrun = 0;  // end: link start + length, as the rule adds them
    size_t best = 0;                           // the item of the greatest end among 0 .. this one
  };
  std::map<std::pair<const LinkPsect *, uint32_t>, std::vector<Item>> groups;
};

// Adds a range entry to a list (a class's own ranges or the master list).
// With `cover` (which then holds every entry of the list) the no-op rule
// asks it, and the entry added joins it.
void add_range(std::vector<RangeEntry> &list, LinkPsect *cls, uint32_t start, uint32_t length,
               uint32_t overrun, uint32_t load, RangeCover *cover = nullptr);
// Notes an entry of a list in its cover.
void range_coverAdd(RangeCover &cover, const RangeEntry &e);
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

// Chain allocation.  Psects of classes with address ranges are placed into
// the free ranges of their class, from the bottom of a range or from its
// top, honouring their alignment, the bounds given and the psects that must
// lie "with" them inside one block of their maximum size.  A placement is
// tentative until the whole with tree has found room: it works on a copy
// of the list, which replaces the list only on success.
//
// chain_allocate places a psect (low and high bound its load address, in
// bytes) and its with tree; true when placed.  A psect placed already only
// has its with psects placed in its block.
bool chain_allocate(std::vector<RangeEntry> &list, LinkPsect *ps, uint32_t low, uint32_t high,
                    bool top);
// Forgets the chain placements (state PS_CHAINED) of a psect's with tree.
void unroll(LinkPsect *ps);
// Chain allocation inside a given class from a lowest address on (-P
// options); gives the link and load address in units.  Error 1346 when a
// non-empty psect finds no room.
bool alloc_in_class(LinkPsect *cls, LinkPsect *ps, uint32_t low, uint32_t &link, uint32_t &load,
                    bool top);
// The automatic allocation of the psects of classes with ranges that the -P
// options left, largest first; error 1347 for each that finds no room.
void auto_allocate();

#endif
