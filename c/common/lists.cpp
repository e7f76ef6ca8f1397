// Address-range lists, memory spaces, classes, psects and their text forms.
#include "lists.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "alert.h"
#include "osdep.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

// ---------------------------------------------------------------------------
// Address ranges
// ---------------------------------------------------------------------------

static mem_range *new_range(uint32_t lo, uint32_t hi, mem_range *next) {
  // Nodes come one at a time from mem_calloc and are given back one at a time with free, so a node
  // may be unlinked and released without regard to its neighbours.
  mem_range *r = static_cast<mem_range *>(mem_calloc(sizeof(mem_range)));
  r->lo = lo;
  r->hi = hi;
  r->next = next;
  return r;
}

// Inserts [lo, hi] into the list that starts at *list and returns the link
// to the node that holds it afterwards.  A range above it that a later call
// inserts may start its walk there: every node before it lies below the
// range with a gap, so the walk from the head would pass over them alone.
static mem_range **insert_range(mem_range **list, uint32_t lo, uint32_t hi, int touch) {
  if (*list == nullptr) {
    *list = new_range(lo, hi, nullptr);
    return list;
  }

  // Walk from the lowest range until one of them takes up [lo, hi].
  mem_range **link = list;
  mem_range *r = *list;
  // Set only where a range was extended upwards and may now run into its successors. Every other
  // way out of the loop returns directly, so taker is not NULL once the loop is left.
  mem_range **taker = nullptr;
  while (r != nullptr) {
    if (r->lo <= lo && hi <= r->hi) return link;  // already covered
    if (r->hi < lo) {
      // r->hi is below lo here, so r->hi + 1 cannot wrap. With touch set, [0, Fh] takes up [10h,
      // 1Fh] and becomes [0, 1Fh]; without it the two stay separate nodes.
      if (touch && r->hi + 1 == lo) {
        r->hi = hi;
        taker = link;
        // Leaves the loop rather than returning, because the longer range may now overlap the
        // ranges after it, which the code behind the loop takes in.
        break;
      }
      if (r->next == nullptr) {
        r->next = new_range(lo, hi, nullptr);
        return &r->next;
      }
      link = &r->next;
      r = r->next;
      continue;
    }
    if (r->lo > hi) {
      // hi is below r->lo, so hi + 1 cannot wrap. Lowering r->lo needs no look backwards: the walk
      // has already shown that the range before r ends below lo.
      if (touch && r->lo == hi + 1) {
        r->lo = lo;
        return link;
      }
      *link = new_range(lo, hi, r);
      return link;
    }
    if (lo <= r->lo && r->hi <= hi) {
      // r lies inside the new range: drop it, or reuse the last one.
      if (r->next == nullptr) {
        // Inserting [0, FFh] into [10h, 1Fh], [30h, 3Fh] frees the first node and turns the
        // second, being the last, into [0, FFh]. Reusing it means the walk does not run off the
        // end of the list.
        r->lo = lo;
        r->hi = hi;
        return link;
      }
      *link = r->next;
      free(r);
      r = *link;
      continue;
    }
    if (r->lo >= lo) {
      // starts inside [lo, hi] and ends above it
      r->lo = lo;
      return link;
    }
    // starts below lo and ends inside [lo, hi]
    r->hi = hi;
    taker = link;
    break;
  }

  // The taker may now overlap the ranges that follow it; touching ranges
  // stay separate in this phase.
  mem_range *t = *taker;
  // Inserting [8, 27h] into [0, Fh], [20h, 2Fh] first makes [0, 27h]; the next range starts at
  // 20h, so it is freed and its end taken over, giving [0, 2Fh]. The loop goes on from t->next
  // because n is gone by then.
  for (mem_range *n = t->next; n != nullptr && n->lo <= t->hi; n = t->next) {
    if (n->hi > t->hi) t->hi = n->hi;
    t->next = n->next;
    free(n);
  }
  return taker;
}

// Starts at the head and drops the returned link, so calls may come in any order of addresses.
void add_discrete_range(mem_range **list, uint32_t lo, uint32_t hi, int touch) {
  insert_range(list, lo, hi, touch);
}

// add_split_range from a starting link (see insert_range); returns the link
// to the node that holds the last piece, where a range above may go on.
static mem_range **insert_split(mem_range **from, uint32_t lo, uint32_t hi, uint32_t step,
                                int touch) {
  if (static_cast<uint32_t>(hi + 1) == lo) return from;  // the whole 32-bit space
  // The pieces ascend: each one's walk starts where the one before it went,
  // so that a range cut into many pieces costs one walk of the list.
  uint64_t start = lo;
  // 64 bits keep the loop finite: with hi at FFFFFFFFh the last start becomes 100000000h, which is
  // above end, where a 32-bit value would wrap to 0.
  const uint64_t end = hi;
  while (start <= end) {
    // Pieces are cut at multiples of step, not at lo plus a multiple. 180h to 3FFh with step 100h
    // gives [180h, 1FFh], [200h, 2FFh] and [300h, 3FFh].
    uint64_t pieceEnd = (start / step + 1) * step - 1;
    if (pieceEnd > end) pieceEnd = end;
    // touch is handed on, so a caller that wants the pieces to remain separate must pass 0;
    // otherwise each piece would merge with the one before it.
    from = insert_range(from, static_cast<uint32_t>(start), static_cast<uint32_t>(pieceEnd), touch);
    start = pieceEnd + 1;
  }
  return from;
}

void add_split_range(mem_range **list, uint32_t lo, uint32_t hi, uint32_t step, int touch) {
  // insert_split divides by step, so 0 has to be taken out here; it means that the range is not
  // cut.
  if (step == 0) {
    add_discrete_range(list, lo, hi, touch);
    return;
  }
  insert_split(list, lo, hi, step, touch);
}

bool in_discrete_ranges(const mem_range *list, uint32_t address) {
  for (const mem_range *r = list; r != nullptr; r = r->next)
    if (r->lo <= address && address <= r->hi) return true;
  return false;
}

// Whether a list has the form the operations here build: ascending, each
// range below the next one.
static bool sorted_apart(const mem_range *list) {
  // Ranges that touch still pass, as [0, Fh] before [10h, 1Fh] does; an overlap, a descending pair
  // or a range with lo above hi fails.
  for (const mem_range *r = list; r != nullptr; r = r->next)
    if (r->lo > r->hi || (r->next != nullptr && r->hi >= r->next->lo)) return false;
  return true;
}

// Builds a new list that the caller must free; a and b are left as they are. [0, FFh] less [10h,
// 1Fh] and [40h, 4Fh] gives [0, Fh], [20h, 3Fh] and [50h, FFh].
mem_range *range_difference(const mem_range *a, const mem_range *b) {
  mem_range *result = nullptr;
  // Lists in the usual form are walked side by side and the pieces, which
  // then ascend, are appended where the last one went: work in proportion
  // to the lengths of the lists.  Any other lists take every pair.
  const bool ordered = sorted_apart(a) && sorted_apart(b);
  mem_range **tail = &result;
  auto emit = [&](uint32_t lo, uint32_t hi) {
    // Both ways insert with touch 0, so results that merely adjoin keep their boundaries.
    // class_range_spec counts its repeated blocks on the strength of that.
    if (ordered)
      tail = insert_range(tail, lo, hi, 0);
    else
      add_discrete_range(&result, lo, hi, 0);
  };
  const mem_range *first = b;  // ordered: the first range of b that may meet ra or a later one
  for (const mem_range *ra = a; ra != nullptr; ra = ra->next) {
    // cur is the lowest address of ra not yet dealt with. It has 64 bits because a range of b that
    // ends at FFFFFFFFh moves it to 100000000h, past any top, so that nothing more is emitted.
    uint64_t cur = ra->lo;
    const uint64_t top = ra->hi;
    // Ranges of b that end below this ra also end below all later ones and can be passed for good.
    // One that overlaps ra must stay, since it may reach into the next range of a too.
    if (ordered)
      while (first != nullptr && first->hi < ra->lo) first = first->next;
    for (const mem_range *rb = ordered ? first : b; rb != nullptr && cur <= top; rb = rb->next) {
      if (ordered && rb->lo > top) break;
      if (rb->hi < cur || rb->lo > top) continue;
      if (rb->lo > cur) emit(static_cast<uint32_t>(cur), rb->lo - 1);
      // cur moves only upwards, so a range of b that ends below a point already passed cannot
      // bring removed addresses back.
      if (static_cast<uint64_t>(rb->hi) + 1 > cur) cur = static_cast<uint64_t>(rb->hi) + 1;
    }
    if (cur <= top) emit(static_cast<uint32_t>(cur), static_cast<uint32_t>(top));
  }
  return result;
}

// Returns a new list for the caller to free, with the same side-by-side walk as range_difference.
// [0, 1Fh] and [10h, 2Fh] share [10h, 1Fh].
mem_range *range_intersection(const mem_range *a, const mem_range *b) {
  mem_range *result = nullptr;
  const bool ordered = sorted_apart(a) && sorted_apart(b);
  mem_range **tail = &result;
  const mem_range *first = b;
  for (const mem_range *ra = a; ra != nullptr; ra = ra->next) {
    if (ordered)
      while (first != nullptr && first->hi < ra->lo) first = first->next;
    for (const mem_range *rb = ordered ? first : b; rb != nullptr; rb = rb->next) {
      if (ordered && rb->lo > ra->hi) break;
      uint32_t lo = std::max(ra->lo, rb->lo);
      uint32_t hi = std::min(ra->hi, rb->hi);
      // The larger start above the smaller end means that the two ranges have no address in
      // common.
      if (lo > hi) continue;
      if (ordered)
        tail = insert_range(tail, lo, hi, 0);
      else
        add_discrete_range(&result, lo, hi, 0);
    }
  }
  return result;
}

void free_ranges(mem_range *list) {
  while (list != nullptr) {
    mem_range *next = list->next;
    free(list);
    list = next;
  }
}

// Measures and frees in one pass, so the list must not be used afterwards. The unsigned sum also
// holds at the top of the address space: FFFFFF00h to FFFFFFFFh gives 0 - FFFFFF00h = 100h.
uint32_t free_ranges_size(mem_range *list) {
  uint32_t size = 0;
  while (list != nullptr) {
    mem_range *next = list->next;
    size += list->hi + 1 - list->lo;
    free(list);
    list = next;
  }
  return size;
}

// ---------------------------------------------------------------------------
// Memory spaces
// ---------------------------------------------------------------------------

mem_space *add_memory_space(mem_space **list, const mem_space *record) {
  mem_space **link = list;
  for (mem_space *s = *list; s != nullptr; s = s->ms_next) {
    // A space that already has this name is returned unchanged and the rest of the record is
    // ignored. The comparison heeds case, and a space without a name matches nothing, so it is
    // added each time.
    if (s->ms_name != nullptr && record->ms_name != nullptr &&
        strcmp(s->ms_name, record->ms_name) == 0)
      return s;
    link = &s->ms_next;
  }
  mem_space *s = static_cast<mem_space *>(mem_calloc(sizeof(mem_space)));
  *s = *record;
  s->ms_name = cache_string(record->ms_name);
  s->ms_desc = cache_string(record->ms_desc);
  // The record's own class chain and link are not taken over; otherwise two spaces would share
  // classes and free_space_classes would release them twice.
  s->ms_classes = nullptr;
  s->ms_next = nullptr;
  *link = s;
  return s;
}

// Ignores case, unlike add_memory_space. Names that differ in case alone can therefore both be in
// the list, and the earlier one is found.
mem_space *find_memory_space(mem_space *list, const char *name) {
  if (name == nullptr) return nullptr;
  for (mem_space *s = list; s != nullptr; s = s->ms_next)
    if (s->ms_name != nullptr && strcasecmp(s->ms_name, name) == 0) return s;
  return nullptr;
}

void remove_memory_space(mem_space **list, mem_space *space) {
  for (mem_space **link = list; *link != nullptr; link = &(*link)->ms_next)
    if (*link == space) {
      *link = space->ms_next;
      // Frees the space record alone. Its classes are reached through ms_classes, so
      // free_space_classes has to run first if they are to go as well.
      free(space);
      return;
    }
}

static mem_range **class_list(mem_class *cls, int kind) {
  // The callers that add ranges also test for the NULL of the default case and then do nothing.
  DB_ASSERT(kind >= CLASS_RANGES && kind <= CLASS_RESERVED);
  switch (kind) {
    case CLASS_RANGES:
      return &cls->cl_ranges;
    case CLASS_USED:
      return &cls->cl_used;
    case CLASS_RESERVED:
      return &cls->cl_reserved;
    default:
      return nullptr;
  }
}

// Reaches the classes the space has at this moment; a class added later does not get the range.
void add_space_range(mem_space *space, int kind, uint32_t lo, uint32_t hi, uint32_t step) {
  for (mem_class *c = space->ms_classes; c != nullptr; c = c->cl_next)
    add_class_range(c, kind, lo, hi, step);
}

static void free_class_lists(mem_class *c) {
  free_ranges(c->cl_ranges);
  free_ranges(c->cl_used);
  free_ranges(c->cl_reserved);
  // The class may live on after this, as in reset_space_ranges, so the heads must not keep
  // pointing at freed nodes.
  c->cl_ranges = c->cl_used = c->cl_reserved = nullptr;
}

void reset_space_ranges(mem_space *space) {
  for (mem_class *c = space->ms_classes; c != nullptr; c = c->cl_next) free_class_lists(c);
  space->ms_changed = 1;
}

// Frees the class records too, whereas reset_space_ranges keeps them with empty lists. Pointers
// got earlier from add_class or find_class are invalid after this call.
void free_space_classes(mem_space *space) {
  mem_class *c = space->ms_classes;
  while (c != nullptr) {
    mem_class *next = c->cl_next;
    free_class_lists(c);
    free(c);
    c = next;
  }
  space->ms_classes = nullptr;
  space->ms_changed = 1;
}

// Class and used ranges stay, so class_free_size gives the same value as before;
// smallest_free_block may now return blocks that were held back.
void discard_space_reservations(mem_space *space) {
  for (mem_class *c = space->ms_classes; c != nullptr; c = c->cl_next) {
    free_ranges(c->cl_reserved);
    c->cl_reserved = nullptr;
  }
}

// The sum goes class by class, so a free address that belongs to two classes counts twice.
uint32_t space_free_size(const mem_space *space) {
  uint32_t size = 0;
  for (const mem_class *c = space->ms_classes; c != nullptr; c = c->cl_next)
    size += class_free_size(c);
  return size;
}

// ---------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------

mem_class *add_class(mem_space *space, const char *name, uint32_t unit, uint32_t load,
                     uint32_t bound, uint64_t attr) {
  mem_class **link = &space->ms_classes;
  for (mem_class *c = space->ms_classes; c != nullptr; c = c->cl_next) {
    // An existing class is returned with the unit, load, bound and attributes it has; the
    // arguments do not update it.
    if (strcmp(c->cl_name, name) == 0) return c;
    link = &c->cl_next;
  }
  mem_class *c = static_cast<mem_class *>(mem_calloc(sizeof(mem_class)));
  c->cl_name = cache_string(name);
  c->cl_unit = unit;
  c->cl_load = load;
  c->cl_bound = bound;
  c->cl_space = space;
  c->cl_attr = attr;
  *link = c;
  return c;
}

mem_class *find_class(const mem_space *space, const char *name) {
  if (space == nullptr || name == nullptr) return nullptr;
  for (mem_class *c = space->ms_classes; c != nullptr; c = c->cl_next)
    if (strcmp(c->cl_name, name) == 0) return c;
  return nullptr;
}

// With the same class name in several spaces, the first space in list order decides.
mem_class *find_class_any_space(const mem_space *list, const char *name) {
  for (const mem_space *s = list; s != nullptr; s = s->ms_next)
    if (mem_class *c = find_class(s, name)) return c;
  return nullptr;
}

// Adds pointers to the classes themselves, so the vector's entries are good only while the classes
// exist. An empty prefix matches every class.
void classes_with_prefix_all(const mem_space *list, const char *prefix, vector *out) {
  size_t len = strlen(prefix);
  for (const mem_space *s = list; s != nullptr; s = s->ms_next)
    for (mem_class *c = s->ms_classes; c != nullptr; c = c->cl_next)
      if (strncmp(c->cl_name, prefix, len) == 0) vec_add(out, c);
}

void remove_class(mem_space *space, mem_class *cls) {
  for (mem_class **link = &space->ms_classes; *link != nullptr; link = &(*link)->cl_next)
    if (*link == cls) {
      *link = cls->cl_next;
      // The class is taken out of the chain but not freed; its ranges and cl_space stay as they
      // were, and it is the caller's from here on.
      cls->cl_next = nullptr;
      return;
    }
}

void add_class_range(mem_class *cls, int kind, uint32_t lo, uint32_t hi, uint32_t step) {
  mem_range **list = class_list(cls, kind);
  if (list == nullptr) return;
  // Without a step, adjoining ranges grow together. With one, the boundaries at multiples of step
  // must survive, hence touch 0.
  if (step == 0)
    add_discrete_range(list, lo, hi, 1);
  else
    add_split_range(list, lo, hi, step, 0);
}

void add_class_range_repeat(mem_class *cls, int kind, uint32_t lo, uint32_t hi, uint32_t step) {
  DB_ASSERT(step != 0);
  mem_range **list = class_list(cls, kind);
  if (list == nullptr || cls->cl_ranges == nullptr || step == 0) return;
  // Taken once, before anything is added: when kind is CLASS_RANGES the copies raise the top of
  // the class themselves, and a limit read anew each time would move along with them.
  const uint64_t top = class_top(cls);
  // Copies that do not overlap ascend: each goes on where the one before
  // went.
  const bool apart = lo <= hi && step > hi - lo;
  // The link to the last piece is a valid start only for a range above it, so overlapping copies
  // walk from the head instead.
  mem_range **from = list;
  // With 0 to Fh, step 100h and a top of 3FFh, copies go to 0, 100h, 200h and 300h. The last copy
  // has only to start below the top and may end above it. 64-bit counters let the test on h see
  // the end of the address space.
  for (uint64_t l = lo, h = hi; l < top && h <= 0xFFFFFFFFu; l += step, h += step) {
    if (apart)
      from = insert_split(from, static_cast<uint32_t>(l), static_cast<uint32_t>(h), step, 0);
    else
      add_split_range(list, static_cast<uint32_t>(l), static_cast<uint32_t>(h), step, 0);
  }
}

// Asks about the class's ranges alone; an address that is already used still counts as contained.
bool class_contains(uint32_t address, const mem_class *cls) {
  return in_discrete_ranges(cls->cl_ranges, address);
}

bool class_has_free_block(const mem_range *range, const mem_class *cls) {
  mem_range *freeList = range_difference(cls->cl_ranges, cls->cl_used);
  bool found = false;
  // The block must fit in one free range. Free ranges [0, FFh] and [100h, 1FFh] do not hold [80h,
  // 17Fh], although all of its addresses are free, so a block cannot cross a boundary kept by a
  // step.
  for (mem_range *r = freeList; r != nullptr && !found; r = r->next)
    found = r->lo <= range->lo && range->hi <= r->hi;
  free_ranges(freeList);
  return found;
}

uint32_t class_free_size(const mem_class *cls) {
  return free_ranges_size(range_difference(cls->cl_ranges, cls->cl_used));
}

// Gives 0 for a class without ranges, the same as for one whose highest address is 0.
uint32_t class_top(const mem_class *cls) {
  uint32_t top = 0;
  for (const mem_range *r = cls->cl_ranges; r != nullptr; r = r->next) top = std::max(top, r->hi);
  return top;
}

uint32_t class_free_top(const mem_class *cls) {
  mem_range *freeList = range_difference(cls->cl_ranges, cls->cl_used);
  uint32_t top = 0;
  for (mem_range *r = freeList; r != nullptr; r = r->next) top = std::max(top, r->hi);
  free_ranges(freeList);
  return top;
}

// Gives all ones when nothing is free, while class_free_top gives 0; a bottom above the top thus
// tells a full class.
uint32_t class_free_bottom(const mem_class *cls) {
  mem_range *freeList = range_difference(cls->cl_ranges, cls->cl_used);
  uint32_t bottom = 0xFFFFFFFFu;
  for (mem_range *r = freeList; r != nullptr; r = r->next) bottom = std::min(bottom, r->lo);
  free_ranges(freeList);
  return bottom;
}

// Of the three lists of a class, reservations are left out here too, unlike in the other
// free-space queries. The result is a single new node that the caller frees, or NULL when no block
// is left.
mem_range *smallest_free_block(const mem_class *cls) {
  mem_range *freePart = range_difference(cls->cl_ranges, cls->cl_used);
  mem_range *blocks = range_difference(freePart, cls->cl_reserved);
  free_ranges(freePart);
  // Sizes are compared as hi - lo, since adding 1 would wrap for the whole 32-bit space. The
  // strict comparison keeps the first of equally small blocks.
  const mem_range *best = nullptr;
  for (const mem_range *r = blocks; r != nullptr; r = r->next)
    if (best == nullptr || r->hi - r->lo < best->hi - best->lo) best = r;
  mem_range *result = best ? new_range(best->lo, best->hi, nullptr) : nullptr;
  free_ranges(blocks);
  return result;
}

// ---------------------------------------------------------------------------
// Psects
// ---------------------------------------------------------------------------

static psect_entry *new_psect(const char *name, uint32_t space, const char *cls, uint32_t link,
                              uint32_t load, uint32_t size) {
  // add_psect does not set ps_next on the first entry of a list, so the end of the list depends on
  // this memory being zeroed.
  psect_entry *p = static_cast<psect_entry *>(mem_calloc(sizeof(psect_entry)));
  p->ps_name = cache_string(name);
  p->ps_space = space;
  p->ps_class = cache_string(cls);
  p->ps_size = size;
  p->ps_link = link;
  p->ps_load = load;
  return p;
}

// The stem of a psect name: the name less its trailing decimal digits, unless
// those digits follow an underscore (bss12 -> bss, text_2 -> text_2).
static std::string psect_stem(const char *name) {
  size_t len = strlen(name);
  size_t end = len;
  while (end > 0 && isdigit(static_cast<unsigned char>(name[end - 1]))) end--;
  if (end < len && end > 0 && name[end - 1] == '_') end = len;
  return std::string(name, end);
}

psect_entry *add_psect(psect_list *list, const char *name, uint32_t space, const char *cls,
                       uint32_t link, uint32_t load, uint32_t size) {
  if (list->pl_first == nullptr) {
    list->pl_first = new_psect(name, space, cls, link, load, size);
    return list->pl_first;
  }

  psect_entry *same = nullptr;
  psect_entry *last = nullptr;
  for (psect_entry *p = list->pl_first; p != nullptr; p = p->ps_next) {
    if (same == nullptr && strcmp(p->ps_name, name) == 0) same = p;
    last = p;
  }

  // An entry of size 0 acts as a placeholder. Adding "bss" with size 0 and then with link 20h and
  // size 10h leaves one entry with the later values; a call with size 0 can still supply the
  // class, or the space where that is 0.
  if (same != nullptr && (size == 0 || same->ps_size == 0)) {
    if (same->ps_space == 0) same->ps_space = space;
    if (cls != nullptr) same->ps_class = cache_string(cls);
    if (size != 0) {
      same->ps_link = link;
      same->ps_load = load;
      same->ps_size = size;
    }
    return same;
  }

  psect_entry *p = new_psect(name, space, cls, link, load, size);
  if (cls == nullptr) {
    std::string stem = psect_stem(name);
    // The new entry is not linked yet, so it cannot match itself. The first entry whose name
    // starts with the stem lends its class: bss12 looks for "bss" and may take it from bss1. A
    // name of digits alone has an empty stem and matches the first entry.
    for (psect_entry *q = list->pl_first; q != nullptr; q = q->ps_next)
      if (strncmp(q->ps_name, stem.c_str(), stem.size()) == 0) {
        p->ps_class = q->ps_class;
        break;
      }
  }
  // A further piece of a known name goes right behind the first entry of that name, so a third
  // piece comes before the second. Other names go to the end.
  psect_entry *after = same != nullptr ? same : last;
  p->ps_next = after->ps_next;
  after->ps_next = p;
  return p;
}

void free_psects(psect_list *list) {
  while (psect_entry *p = list->pl_first) {
    list->pl_first = p->ps_next;
    free(p);
  }
}

// chain must not already belong to the list of first, or the list would become a ring. With no
// first entry there is nothing to hang it on, and the chain stays with the caller.
void append_psect(psect_entry *first, psect_entry *chain) {
  if (first == nullptr) return;
  while (first->ps_next != nullptr) first = first->ps_next;
  first->ps_next = chain;
}

void sort_psects(psect_list *list, int key) {
  // An unknown key leaves the order as it is. The test relies on the load key lying between the
  // link and size keys.
  if (key < PSECT_SORT_LINK || key > PSECT_SORT_SIZE) return;
  std::vector<psect_entry *> entries;
  for (psect_entry *p = list->pl_first; p != nullptr; p = p->ps_next) entries.push_back(p);
  auto field = [key](const psect_entry *p) {
    return key == PSECT_SORT_LINK ? p->ps_link : key == PSECT_SORT_LOAD ? p->ps_load : p->ps_size;
  };
  // Stable, so entries with equal keys keep their order, and sorting by one key and then by
  // another gives a combined order.
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const psect_entry *a, const psect_entry *b) { return field(a) < field(b); });
  // The entries themselves are relinked, not copied, so pointers to them stay valid. Each old
  // ps_next is overwritten, and the last one is cleared after the loop.
  psect_entry **link = &list->pl_first;
  for (psect_entry *p : entries) {
    *link = p;
    link = &p->ps_next;
  }
  *link = nullptr;
}

uint32_t psect_space(const psect_list *list, const char *text) {
  for (const psect_entry *p = list->pl_first; p != nullptr; p = p->ps_next) {
    size_t len = strlen(p->ps_name);
    // The entry's name has to be a prefix of text, so for "bss1" an entry "bss" matches too, and
    // the earlier of the two decides. Empty names are skipped because they would match any text.
    // The 0 for no match looks the same as space 0.
    if (len != 0 && strncmp(text, p->ps_name, len) == 0) return p->ps_space;
  }
  return 0;
}

uint32_t psects_used_size(psect_list *list, const size_unit *table) {
  uint32_t spaces = 0;
  while (table[spaces].su_name != nullptr) spaces++;
  if (spaces == 0) return 0;

  // Reorders the caller's list. The sums need ascending link addresses, as reach holds just one
  // end per space and could not account for a psect that starts lower later on.
  sort_psects(list, PSECT_SORT_LINK);
  std::vector<uint64_t> sums(spaces, 0);
  // Per space, the end of the furthest-reaching psect seen so far, so that
  // overlapping psects are counted once.
  std::vector<uint64_t> reach(spaces, 0);
  std::vector<bool> seen(spaces, false);
  for (const psect_entry *p = list->pl_first; p != nullptr; p = p->ps_next) {
    // ps_space indexes the vectors below, so psects of spaces beyond the table are left out.
    if (p->ps_space >= spaces || p->ps_size == 0) continue;
    const uint32_t s = p->ps_space;
    const uint64_t start = p->ps_link;
    const uint64_t end = start + p->ps_size;
    uint64_t counted = p->ps_size;
    // Link 0 and link 8, each of size 10h, count 10h and then 10h - 8 = 8. The minimum covers a
    // psect that lies wholly inside an earlier one: it counts 0 instead of going below zero.
    if (seen[s] && start < reach[s]) counted -= std::min<uint64_t>(reach[s] - start, p->ps_size);
    sums[s] += counted;
    if (!seen[s] || end > reach[s]) reach[s] = end;
    seen[s] = true;
  }
  uint64_t total = 0;
  for (uint64_t v : sums) total += v;
  return static_cast<uint32_t>(total);
}

// ---------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------

uint64_t convert_size_units(uint64_t count, uint32_t from, uint32_t to) {
  // A word is 16 bits. Conversions to a larger unit round up, so 9 bits need 2 bytes and 3 bytes
  // need 2 words; a unit that is not known leaves the count as it is.
  if (from == to) return count;
  switch (from) {
    case SIZE_UNIT_BIT:
      if (to == SIZE_UNIT_BYTE) return (count + 7) >> 3;
      if (to == SIZE_UNIT_WORD) return (count + 15) >> 4;
      break;
    case SIZE_UNIT_BYTE:
      if (to == SIZE_UNIT_BIT) return count * 8;
      if (to == SIZE_UNIT_WORD) return (count + 1) >> 1;
      break;
    case SIZE_UNIT_WORD:
      if (to == SIZE_UNIT_BIT) return count * 16;
      if (to == SIZE_UNIT_BYTE) return count * 2;
      break;
  }
  return count;
}

double percentage(uint64_t part, uint64_t whole) {
  // An empty whole gives 0 percent instead of a division by zero.
  if (whole == 0) return 0.0;
  return static_cast<double>(part) / static_cast<double>(whole) * 100.0;
}

// ---------------------------------------------------------------------------
// Text forms
// ---------------------------------------------------------------------------

static int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Returns 0 on success and 1 on failure, and *result is written on success alone. If no digit is
// found *pos stays; if a digit does not suit the radix, *pos has already moved past the number.
int getnum(const char **pos, uint32_t *result) {
  const char *p = *pos;
  if (digit_value(*p) < 0) return 1;

  const char *digits;
  const char *end;
  unsigned radix;
  // The prefix counts only with a hexadecimal digit after it. In a class range "10x4" therefore
  // reads as 10 with x left for the repeat count, whereas "0x4" is the number 4.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) >= 0) {
    digits = p + 2;
    end = digits;
    while (digit_value(*end) >= 0) end++;
    radix = 16;
    *pos = end;
  } else {
    digits = p;
    // Collects hexadecimal digits whatever the radix, because the suffix that decides it comes
    // last.
    end = p;
    while (digit_value(*end) >= 0) end++;
    switch (*end) {
      case 'H':
      case 'h':
        radix = 16;
        *pos = end + 1;
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        radix = 8;
        *pos = end + 1;
        break;
      default:
        // A trailing D is the decimal suffix, itself a hexadecimal digit.
        if (end - digits > 1 && (end[-1] == 'D' || end[-1] == 'd')) {
          *pos = end;
          // Shortens the digits after *pos was set, so the suffix is consumed but not counted:
          // "12D" gives 12. A lone "D" has no digit before it, stays a digit and fails the decimal
          // check below.
          end--;
        } else {
          *pos = end;
        }
        radix = 10;
        break;
    }
  }

  uint32_t value = 0;
  for (const char *q = digits; q < end; q++) {
    int d = digit_value(*q);
    // Refuses digits that the suffix does not allow, such as the 8 in "18q" or the F in "1F"
    // without an H.
    if (d < 0 || static_cast<unsigned>(d) >= radix) return 1;
    // No overflow check: a number of more than 32 bits keeps its low 32 bits.
    value = value * radix + static_cast<uint32_t>(d);
  }
  *result = value;
  return 0;
}

void parse_class_spec(mem_class *cls, const char *text) {
  const char *p = strchr(text, '=');
  if (p == nullptr) {
    alert_msg(442);
    return;
  }
  // Each pass reads one item, "lo-hi", then an optional "-bound" and an optional repeat count
  // after x or *. Ranges of earlier items stay in the class when a later item is in error.
  for (;;) {
    p++;  // past "=" or ","
    if (*p == '\0') {
      alert_msg(442);
      return;
    }
    uint32_t lo, hi, bound = 0, count = 1;
    if (getnum(&p, &lo)) {
      alert_msg(443, text);
      return;
    }
    if (*p != '-') {
      alert_msg(444);
      return;
    }
    p++;
    if (getnum(&p, &hi) || hi < lo) {
      alert_msg(445, text);
      return;
    }
    if (*p == '-') {
      p++;
      if (getnum(&p, &bound)) {
        alert_msg(446, text);
        return;
      }
    }
    // Set anew for each item, to 0 where none is given, so the last item decides the bound of the
    // class.
    cls->cl_bound = bound;
    if (*p == 'x' || *p == 'X' || *p == '*') {
      p++;
      if (getnum(&p, &count)) {
        alert_msg(448, text);
        return;
      }
    }
    const uint64_t length = static_cast<uint64_t>(hi) - lo + 1;
    // The copies ascend: each one's walk starts where the one before went.
    mem_range **from = &cls->cl_ranges;
    // "0-0FFhx3" gives [0, FFh], [100h, 1FFh] and [200h, 2FFh], kept apart by touch 0. Each item
    // starts at the head again, since items need not ascend.
    for (uint32_t i = 0; i < count; i++) {
      const uint64_t l = lo + i * length, h = hi + i * length;
      // Later copies would lie higher still, so this also ends the loop early for a very large
      // count.
      if (h > 0xFFFFFFFFu) break;
      from = insert_range(from, static_cast<uint32_t>(l), static_cast<uint32_t>(h), 0);
    }
    if (*p != ',') break;
  }
  if (*p == '/') {
    p++;
    uint32_t load;
    if (getnum(&p, &load)) {
      alert_msg(447, text);
      return;
    }
    cls->cl_load = load;
  }
  if (*p != '\0') alert_msg(449, p);
}

void parse_memory_space_spec(const char *text, mem_space **list) {
  // id ":" space ":" attr "@" class "=" ranges
  const char *colon1 = strchr(text, ':');
  const char *colon2 = colon1 ? strchr(colon1 + 1, ':') : nullptr;
  const char *at = colon2 ? strchr(colon2 + 1, '@') : nullptr;
  const char *eq = at ? strchr(at + 1, '=') : nullptr;
  // Each search starts behind the separator found before it and gives NULL if that one was
  // missing, so this single test covers all four and their order.
  if (eq == nullptr) {
    alert_msg(449, text);
    return;
  }
  // The id is decimal and the attributes are hexadecimal; both conversions stop at the separator.
  // "1:CODE:4@TEXT=0-7FFh" gives id 1, space CODE, attributes 4 and class TEXT with [0, 7FFh].
  uint32_t id = static_cast<uint32_t>(strtoul(text, nullptr, 10));
  const char *spaceName = cache_stringN(colon1 + 1, static_cast<size_t>(colon2 - colon1 - 1));
  uint64_t attr = strtoull(colon2 + 1, nullptr, 16);
  const char *className = cache_stringN(at + 1, static_cast<size_t>(eq - at - 1));

  // add_memory_space gives the space of that name when the list has one.
  mem_space record{};
  record.ms_name = spaceName;
  record.ms_desc = spaceName;
  record.ms_id = id;
  record.ms_unit = 2;
  mem_space *space = add_memory_space(list, &record);
  mem_class *cls = add_class(space, className, 2, 0, 0, attr);
  // Starts at the class name, so that the search for "=" there finds the same one as here and not
  // one in an earlier field.
  parse_class_spec(cls, at + 1);
}

const char *class_range_spec(const mem_class *cls, const char *prefix, const char *name) {
  mem_range *freeList = range_difference(cls->cl_ranges, cls->cl_used);
  // With nothing free the result is an empty string, without the prefix, the name or "=".
  if (freeList == nullptr) return cache_string("");
  std::string text = std::string(prefix ? prefix : "") + (name ? name : "") + "=";
  char buf[64];
  auto load = [&](uint32_t lo) {
    if (cls->cl_load != 0) {
      // Every number is written with a leading 0, so that one starting with a letter, such as
      // 0FFh, still begins with a digit.
      snprintf(buf, sizeof buf, "/0%Xh", cls->cl_load + lo);
      text += buf;
    }
  };
  bool first = true;
  for (mem_range *r = freeList; r != nullptr;) {
    if (!first) text += ",";
    first = false;
    if (cls->cl_bound != 0) {
      snprintf(buf, sizeof buf, "0%Xh-0%Xh-0%Xh", r->lo, r->lo + cls->cl_bound - 1, r->hi);
      text += buf;
      load(r->lo);
      r = r->next;
      continue;
    }
    // A run of equal adjacent blocks is one item with a repeat count.
    unsigned count = 1;
    const uint32_t length = r->hi - r->lo;
    mem_range *n = r->next;
    mem_range *prev = r;
    // Free blocks [0, FFh], [100h, 1FFh], [200h, 2FFh] and [400h, 4FFh] give
    // "00h-0FFhx3,0400h-04FFh" when no load is set: the gap before 400h ends the run.
    while (n != nullptr && n->lo == prev->hi + 1 && n->hi - n->lo == length) {
      count++;
      prev = n;
      n = n->next;
    }
    snprintf(buf, sizeof buf, "0%Xh-0%Xh", r->lo, r->hi);
    text += buf;
    load(r->lo);
    if (count > 1) {
      snprintf(buf, sizeof buf, "x%u", count);
      text += buf;
    }
    r = n;
  }
  free_ranges(freeList);
  return cache_string(text.c_str());
}

// Writes two symbols per range to standard output, numbered from 0 in list order. The upper one is
// the address after the range: [0, FFh] named CODE gives __LCODE0 as 0 and __HCODE0 as 256.
void emit_class_bounds(const mem_range *list, const char *name) {
  int n = 0;
  for (const mem_range *r = list; r != nullptr; r = r->next, n++) {
    printf("\tGLOBAL\t__L%s%d\n", name, n);
    printf("__L%s%d\tEQU\t%u\n", name, n, r->lo);
    printf("\tGLOBAL\t__H%s%d\n", name, n);
    printf("__H%s%d\tEQU\t%u\n", name, n, r->hi + 1);
  }
}

// Shared by psect_flags_str and psect_flags_parse, so the letters agree in both directions. The
// order here is the order of the letters in the text.
static const struct {
  uint32_t bit;
  char letter;
} psect_flag_letters[] = {
    {PSECT_FLAG_W, 'w'},
    {PSECT_FLAG_X, 'x'},
    {PSECT_FLAG_S, 's'},
    {PSECT_FLAG_F, 'f'},
};

const char *psect_flags_str(uint32_t flags) {
  // Room for seven letters and the terminator; the table has four, and a longer table would need a
  // larger buffer.
  char buf[8];
  size_t n = 0;
  for (const auto &f : psect_flag_letters)
    if (flags & f.bit) buf[n++] = f.letter;
  buf[n] = '\0';
  return cache_string(buf);
}

// Letters that are not in the table are skipped without a message; order and repetition do not
// matter.
uint32_t psect_flags_parse(const char *text) {
  uint32_t flags = 0;
  for (const char *p = text; *p != '\0'; p++)
    for (const auto &f : psect_flag_letters)
      if (*p == f.letter) flags |= f.bit;
  return flags;
}
