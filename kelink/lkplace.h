// lkplace: the placement pass at the end of pass 1.
//
// link_allocate gives every psect its link and load address: common blocks
// are laid out at the end of their psects, module-local psects of one name
// are merged, the free ranges are built, the -P options place the psects and
// classes they name, chain allocation places the psects of classes with
// ranges, and everything else is placed one after the other by the default
// placement.  Then sizes and limits are checked, the bound symbols (__L,
// __H, __B of each psect and the space symbols) are defined, the symbol
// table gets its final values and the symbol records of the linked object
// are written.
#ifndef ZV_LKPLACE_H
#define ZV_LKPLACE_H

#include <cstdint>
#include <string>
#include <vector>

#include "lkrecords.h"

// How a -P item gives a link or load address.
enum PlaceKind : uint8_t {
  PLACE_CATENATE = 1,    // after the previous item
  PLACE_EXPLICIT = 2,    // a number
  PLACE_INCLASS = 3,     // allocated in a class
  PLACE_AFTERPSECT = 4,  // after a named psect
  PLACE_ASLINK = 5,      // load = link
  PLACE_DOT = 6,         // link = load counter (link only)
};

struct LinkPlace {
  // The counters (bytes) shared by the -P options and the default placement.
  uint32_t link = 0;
  uint32_t load = 0;
  uint32_t savedLoad = 0;
  uint32_t minimum = 0;
  uint32_t highWater = 0;
  uint32_t scale = 1;
  // The -P item state; the kinds start as Explicit once, before the first
  // -P option, and carry over from item to item.
  PlaceKind linkKind = PLACE_EXPLICIT;
  PlaceKind loadKind = PLACE_EXPLICIT;
  LinkSym *linkName = nullptr;  // class or psect of the link side
  LinkSym *loadName = nullptr;  // class or psect of the load side
  bool downward = false;
  uint32_t previousSize = 0;  // bytes of the previous item
  // Per-space lowest and highest address in units of the psects of spaces 0 to 4.
  bool spaceUsed[5] = {};
  uint32_t spaceLow[5] = {};
  uint32_t spaceHigh[5] = {};
  std::vector<LinkSym *> merged;  // the psect names made by merging
  bool commonsLaidOut = false;
};
extern LinkPlace lk_place;

// The end-of-pass-1 handler.
void link_allocate();

// Processes the -P option texts in order.
void place_by_p_options();
// Default placement of one psect.
void place_default(LinkPsect *ps);

#endif
