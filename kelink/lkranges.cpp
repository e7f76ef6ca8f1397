// lkranges: the free-range lists of the classes.
#include "lkranges.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "alert.h"
#include "lkoptions.h"
#include "lkpsect.h"
#include "lksymtab.h"
#include "lkunits.h"
#include "msgids.h"

LinkRanges lk_ranges;

namespace {

uint32_t classDelta(const LinkPsect *cls) {
  return lk_ps.deltasGiven && cls && cls->ps_delta ? cls->ps_delta : 1u;
}

// Cuts an entry at the space base of its class's space: an entry starting
// at or above the base goes (false), one reaching above it ends there.
bool cutAtSpaceBase(RangeEntry &e) {
  uint32_t base;
  if (!e.r_class || !psect_spaceBase(e.r_class->ps_space, base)) return true;
  if (e.r_link >= base) return false;
  if (e.r_link + e.r_length > base) e.r_length = base - e.r_link;
  return true;
}

// Placement traces of -Debug, indented by nesting level.
void traceAlloc(const char *format, ...) __attribute__((format(printf, 1, 2)));
void traceAlloc(const char *format, ...) {
  if (lk_opt.debugLevel < 1) return;
  printf("%*s", lk_ranges.traceIndent, "");
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  putchar('\n');
}

}  // namespace

namespace {

bool coversRange(const RangeEntry &e, const LinkPsect *cls, uint32_t start, uint32_t length,
                 uint32_t overrun, uint32_t load) {
  return e.r_class == cls && e.r_link <= start && e.r_link + e.r_length >= start + length &&
         e.r_overrun >= overrun && e.r_load - e.r_link == load - start;
}

// Whether an item of the group covers [start, start + length) with at least
// that overrun: the item of the greatest end among those starting at or
// below `start` decides, unless its overrun falls short (then every such
// item is asked).
bool coverHolds(const std::vector<RangeCover::Item> &items, uint32_t start, uint32_t length,
                uint32_t overrun) {
  auto after = std::upper_bound(items.begin(), items.end(), start,
                                [](uint32_t s, const RangeCover::Item &i) { return s < i.start; });
  if (after == items.begin()) return false;
  size_t last = static_cast<size_t>(after - items.begin()) - 1;
  uint32_t end = start + length;
  const RangeCover::Item &best = items[items[last].best];
  if (best.end < end) return false;
  if (best.overrun >= overrun) return true;
  for (size_t i = 0; i <= last; ++i)
    if (items[i].end >= end && items[i].overrun >= overrun) return true;
  return false;
}

}  // namespace

void range_coverAdd(RangeCover &cover, const RangeEntry &e) {
  std::vector<RangeCover::Item> &items = cover.groups[{e.r_class, e.r_load - e.r_link}];
  RangeCover::Item item{e.r_link, e.r_link + e.r_length, e.r_overrun, 0};
  auto at = std::upper_bound(items.begin(), items.end(), item.start,
                             [](uint32_t s, const RangeCover::Item &i) { return s < i.start; });
  size_t from = static_cast<size_t>(at - items.begin());
  items.insert(at, item);
  // Ranges mostly come in ascending order; one that does not renews the
  // greatest ends after it.
  for (size_t i = from; i < items.size(); ++i) {
    size_t previous = i == 0 ? 0 : items[i - 1].best;
    items[i].best = i == 0 || items[i].end > items[previous].end ? i : previous;
  }
}

void add_range(std::vector<RangeEntry> &list, LinkPsect *cls, uint32_t start, uint32_t length,
               uint32_t overrun, uint32_t load, RangeCover *cover) {
  if (cover) {
    auto g = cover->groups.find({cls, load - start});
    if (g != cover->groups.end() && coverHolds(g->second, start, length, overrun)) return;
  } else {
    for (const RangeEntry &e : list)
      if (coversRange(e, cls, start, length, overrun, load)) return;
  }
  RangeEntry e{start, length, load, overrun, cls, 0};
  if (!cutAtSpaceBase(e)) return;
  if (cls) cls->ps_rangetotal += e.r_length;
  list.push_back(e);
  if (cover) range_coverAdd(*cover, e);
}

void remove_range(std::vector<RangeEntry> &list, uint32_t low, uint32_t high, uint8_t space) {
  if (low == high) return;
  for (size_t i = 0; i < list.size(); ++i) {
    RangeEntry &e = list[i];
    if (!e.r_class || e.r_class->ps_space != space) continue;
    uint32_t d = classDelta(e.r_class);
    uint32_t lo = low / d, hi = high / d;
    uint32_t start = e.r_load, end = e.r_load + e.r_length;
    auto overrunRule = [&](RangeEntry &r) {
      uint32_t rend = r.r_load + r.r_length;
      if (lo >= rend && lo < rend + r.r_overrun) r.r_overrun = lo - rend;
    };
    if (start < lo) {
      if (hi >= end && lo < end) {
        e.r_length = lo - start;
        e.r_overrun = 0;
      } else if (lo < end && hi < end) {
        // The block lies inside: the part above it becomes an entry of its own.
        RangeEntry upper = e;
        upper.r_link = e.r_link + (hi - start);
        upper.r_load = hi;
        upper.r_length = end - hi;
        e.r_length = lo - start;
        e.r_overrun = 0;
        if (cutAtSpaceBase(upper)) {
          list.insert(list.begin() + static_cast<ptrdiff_t>(i), upper);
          ++i;
        }
      } else {
        overrunRule(e);
      }
    } else if (end > hi) {
      if (hi > start) {
        e.r_link += hi - start;
        e.r_load = hi;
        e.r_length = end - hi;
      } else {
        overrunRule(e);
      }
    } else {
      e.r_length = 0;
      e.r_overrun = 0;
    }
  }
}

void ranges_removePlaced(uint32_t load, uint32_t bytes, const LinkPsect *ps) {
  uint32_t low = load, high = load + bytes;
  if (!lk_ps.deltasGiven) {
    low = units_fromBytes(low, ps);
    high = units_fromBytes(high, ps);
  }
  remove_range(lk_ranges.master, low, high, ps->ps_space2);
}

namespace {

// The pairs (a, b), a before b in the list, of entries of one memory space
// whose load ranges meet (as closed intervals): the only pairs the TOP rule
// can mark.  Found by sweeping the entries in the order of their start, so
// that the work follows the number of meeting pairs rather than the square
// of the list's length; false when an entry's end wraps past 2^32 to above
// its start, which the sweep does not order.
bool meetingPairs(const std::vector<RangeEntry> &m, std::vector<std::pair<size_t, size_t>> &out) {
  std::vector<size_t> order;
  for (size_t i = 0; i < m.size(); ++i) {
    if (!m[i].r_class) continue;
    uint32_t end = m[i].r_load + m[i].r_length;
    // An end of exactly 2^32 wraps to 0, below every start: such an entry
    // meets no condition of the rule and stays out.
    if (end < m[i].r_load) {
      if (end != 0) return false;
      continue;
    }
    order.push_back(i);
  }
  auto space = [&](size_t i) { return m[i].r_class->ps_space; };
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    if (space(x) != space(y)) return space(x) < space(y);
    return m[x].r_load < m[y].r_load;
  });
  // Active entries of the current space by their end.
  std::multimap<uint32_t, size_t> active;
  uint8_t current = 0;
  for (size_t i : order) {
    if (active.empty() || space(i) != current) {
      active.clear();
      current = space(i);
    }
    uint32_t start = m[i].r_load;
    active.erase(active.begin(), active.lower_bound(start));
    for (const auto &[end, j] : active) out.emplace_back(std::min(i, j), std::max(i, j));
    active.emplace(m[i].r_load + m[i].r_length, i);
  }
  std::sort(out.begin(), out.end());
  return true;
}

// The TOP rule for one pair, a before b.
void markTop(std::vector<RangeEntry> &m, size_t a, size_t b) {
  if (!m[a].r_class || !m[b].r_class || m[a].r_class->ps_space != m[b].r_class->ps_space) return;
  uint32_t a0 = m[a].r_load, a1 = m[a].r_load + m[a].r_length;
  uint32_t b0 = m[b].r_load, b1 = m[b].r_load + m[b].r_length;
  if (b0 < a1 && b1 > a1) {
    m[b].r_flags |= RANGE_TOP;
    traceAlloc("Set TOP on %s - inside %s", psect_name(m[b].r_class).c_str(),
               psect_name(m[a].r_class).c_str());
  }
  if (b0 < a1 && a0 < b1 && b1 < a1) {
    m[a].r_flags |= RANGE_TOP;
    traceAlloc("Set TOP on %s - inside %s", psect_name(m[a].r_class).c_str(),
               psect_name(m[b].r_class).c_str());
  }
}

}  // namespace

void build_free_list() {
  lk_ranges.master.clear();
  RangeCover cover;
  for (LinkPsect *cls : lk_ps.classes)
    for (const RangeEntry &r : cls->ps_ranges)
      add_range(lk_ranges.master, cls, r.r_link, r.r_length, r.r_overrun, r.r_load, &cover);
  std::vector<RangeEntry> &m = lk_ranges.master;
  // Every pair in list order, as the rule reads; only the pairs that meet
  // can be marked, so only they are visited when they can be told apart.
  std::vector<std::pair<size_t, size_t>> pairs;
  if (meetingPairs(m, pairs)) {
    for (const auto &[a, b] : pairs) markTop(m, a, b);
  } else {
    for (size_t a = 0; a < m.size(); ++a)
      for (size_t b = a + 1; b < m.size(); ++b) markTop(m, a, b);
  }
  for (const DabsRecord &d : lk_sym.dabs) {
    uint32_t low = map_link_to_load(static_cast<uint32_t>(d.address), d.space);
    uint32_t high = map_link_to_load(static_cast<uint32_t>(d.address + d.size), d.space);
    remove_range(m, low, high, d.space);
  }
  lk_ranges.built = true;
}

uint32_t map_link_to_load(uint32_t address, uint8_t space) {
  if (!lk_ranges.snapshotTaken) {
    lk_ranges.snapshot = lk_ranges.master;
    lk_ranges.snapshotTaken = true;
  }
  for (const RangeEntry &e : lk_ranges.snapshot) {
    if (!e.r_class || e.r_class->ps_space != space) continue;
    uint32_t d = classDelta(e.r_class);
    uint32_t a = address / d;
    if (a >= e.r_link && a <= e.r_link + e.r_length) return (e.r_load + a - e.r_link) * d;
  }
  return address;
}

// ---------------------------------------------------------------------------
// Chain allocation

namespace {

// Records the load end of a chain-allocated psect for its space; a space
// beyond the table's size is not counted.
void noteSpaceUsage(uint8_t space, uint32_t end) {
  for (SpaceUsage &u : lk_ranges.spaceUsage) {
    if (u.space != space) continue;
    if (end > u.end) u.end = end;
    return;
  }
  if (lk_ranges.spaceUsage.size() >= SPACE_USAGE_MAX) {
    alert_msg(msg::too_many_address_memory_spaces_space, static_cast<unsigned>(space));
    return;
  }
  lk_ranges.spaceUsage.push_back(SpaceUsage{space, end});
}

// The bounds (bytes) of the block of ps_maxsize units that holds a load
// address of `units` address units of `d` bytes; a psect without a maximum
// size has no block.
struct Bounds {
  uint32_t low = 0, high = 0xFFFFFFFFu;
};
Bounds blockOf(uint64_t units, const LinkPsect *ps, uint32_t d) {
  if (ps->ps_maxsize == 0) return Bounds{};
  uint64_t block = units & ~(static_cast<uint64_t>(ps->ps_maxsize) - 1);
  uint64_t low = block * d, high = (block + ps->ps_maxsize - 1) * d;
  return Bounds{static_cast<uint32_t>(std::min<uint64_t>(low, 0xFFFFFFFFu)),
                static_cast<uint32_t>(std::min<uint64_t>(high, 0xFFFFFFFFu))};
}

// A psect whose with tree is being placed: a with relation that comes back
// to one of them is not followed again (the object files may hold a cycle).
struct Placing {
  explicit Placing(const LinkPsect *ps) { lk_ranges.placing.push_back(ps); }
  ~Placing() { lk_ranges.placing.pop_back(); }
  static bool active(const LinkPsect *ps) {
    return std::find(lk_ranges.placing.begin(), lk_ranges.placing.end(), ps) !=
           lk_ranges.placing.end();
  }
};

bool chainAllocate(std::vector<RangeEntry> &list, LinkPsect *ps, uint32_t low, uint32_t high,
                   bool top, int removeSpace);

// Places the with psects of a psect in order (or in reverse order) inside
// the block; false when one finds no room.
bool placeWith(std::vector<RangeEntry> &list, LinkPsect *ps, Bounds block, bool top, bool reverse) {
  std::vector<LinkPsect *> order = ps->ps_with;
  if (reverse) std::reverse(order.begin(), order.end());
  for (LinkPsect *child : order)
    if (!chainAllocate(list, child, block.low, block.high, top, -1)) return false;
  return true;
}

void unrollTree(LinkPsect *ps, std::vector<const LinkPsect *> &seen) {
  if (std::find(seen.begin(), seen.end(), ps) != seen.end()) return;
  seen.push_back(ps);
  if (ps->ps_state == PS_CHAINED) {
    traceAlloc("Unroll %s", psect_name(ps).c_str());
    ps->ps_state = PS_UNPLACED;
  }
  for (LinkPsect *child : ps->ps_with) unrollTree(child, seen);
}

void unrollWith(LinkPsect *ps) {
  std::vector<const LinkPsect *> seen = {ps};
  for (LinkPsect *child : ps->ps_with) unrollTree(child, seen);
}

struct Indent {
  Indent() { lk_ranges.traceIndent += 4; }
  ~Indent() { lk_ranges.traceIndent -= 4; }
};

// chain_allocate; `removeSpace`, when not negative, is the space whose free
// ranges the placed units leave (a psect allocated in a class of another
// space than its own), else the psect's first space.
bool chainAllocate(std::vector<RangeEntry> &list, LinkPsect *ps, uint32_t low, uint32_t high,
                   bool top, int removeSpace) {
  if (Placing::active(ps)) return true;
  Placing placing(ps);
  Indent indent;
  lk_ranges.largestFree = 0;
  const uint32_t psDelta = units_delta(ps);
  const uint32_t bytes = units_scaledBytes(ps->ps_total, ps);
  const int64_t size = units_sizeUnits(ps->ps_total, ps);
  if (ps->ps_state != PS_UNPLACED) {
    uint64_t load = ps->ps_load;
    if (load < low || load > high || load + bytes > static_cast<uint64_t>(high) + 1) return false;
    if (!placeWith(list, ps, blockOf(load / psDelta, ps, psDelta), top, false)) {
      unroll(ps);
      return false;
    }
    traceAlloc("Already %s", psect_name(ps).c_str());
    return true;
  }
  if (static_cast<uint64_t>(high) < static_cast<uint64_t>(low) + bytes) return false;
  const LinkPsect *cls = ps->ps_class ? ps->ps_class->sy_ps : nullptr;
  const int64_t align = ps->ps_reloc ? ps->ps_reloc : 1;
  uint32_t largest = 0;
  std::vector<RangeEntry> work = list;
  for (const RangeEntry &e : list) {
    if (e.r_class != cls) continue;
    const uint32_t d = lk_ps.deltasGiven ? classDelta(e.r_class) : psDelta;
    largest = std::max(largest, e.r_length);
    const int64_t start = e.r_load, length = e.r_length, overrun = e.r_overrun;
    const int64_t linkStart = e.r_link;
    const int64_t lowUnits = low / d;
    const int64_t highUnits = (high - low) / d + low / d;
    int64_t load = 0, link = 0;
    if (size != 0) {
      if (length + overrun < size) continue;
      bool bottomUp =
          size < length && ((!(e.r_flags & RANGE_TOP) && !top && overrun == 0) || size <= overrun);
      if (bottomUp) {
        load = start;
        link = linkStart;
        if (int64_t p = link % align ? align - link % align : 0) {
          load += p;
          link += p;
          if (length + overrun < size + p) continue;
        }
        if (load < lowUnits) {
          link += lowUnits - load;
          load = lowUnits;
        }
      } else {
        int64_t end = start + length;
        if (size <= overrun) {
          load = end - 1;
          link = linkStart + length - 1;
        } else {
          load = end + overrun - size;
          link = linkStart + length + overrun - size;
        }
        if (start < highUnits && load + size - 1 > highUnits && size <= highUnits - start + 1) {
          int64_t down = load + size - 1 - highUnits;
          load -= down;
          link -= down;
        }
        if (int64_t m = link % align) {
          link -= m;
          load -= m;
          if (link < linkStart || load < start) continue;
        }
        if (load < lowUnits) continue;
      }
      if (load + size - 1 > highUnits || link < linkStart || link + size > linkStart + length)
        continue;
    }
    // Placed: the units leave the working copy.
    uint64_t from = static_cast<uint64_t>(load), to = static_cast<uint64_t>(load + size);
    if (lk_ps.deltasGiven) {
      from *= d;
      to *= d;
    }
    uint8_t space = removeSpace >= 0 ? static_cast<uint8_t>(removeSpace) : ps->ps_space2;
    remove_range(work, static_cast<uint32_t>(from), static_cast<uint32_t>(to), space);
    noteSpaceUsage(ps->ps_space2, static_cast<uint32_t>(load + size));
    ps->ps_state = PS_CHAINED;
    traceAlloc("%s: %X/%X (%X)", psect_name(ps).c_str(), static_cast<unsigned>(link),
               static_cast<unsigned>(load), static_cast<unsigned>(size));
    if (!ps->ps_with.empty()) {
      Bounds block = blockOf(static_cast<uint64_t>(load), ps, d);
      // The with psects are tried in order and then in reverse order, each
      // time in the room the psect itself leaves.
      std::vector<RangeEntry> own = work;
      bool placed = placeWith(work, ps, block, top, false);
      if (!placed) {
        unrollWith(ps);
        work = own;
        placed = placeWith(work, ps, block, top, true);
      }
      if (!placed) {
        traceAlloc("UNROLL %s", psect_name(ps).c_str());
        unroll(ps);
        work = list;
        continue;
      }
    }
    ps->ps_alloc = static_cast<uint32_t>(size);
    ps->ps_load = static_cast<uint32_t>(load * d);
    ps->ps_link = static_cast<uint32_t>(link * d * units_scale(ps));
    list = std::move(work);
    return true;
  }
  lk_ranges.largestFree = largest;
  return false;
}

// The --acfsm message, once, after a psect of space 0 found no room.
void acfsmMessage(const LinkPsect *ps) {
  if (ps->ps_space != 0 || lk_opt.acfsm == 0 || lk_ranges.acfsmIssued) return;
  lk_ranges.acfsmIssued = true;
  alert_msgNoLine(lk_opt.acfsm);
}

const char *classNameOf(const LinkPsect *ps) {
  return ps->ps_class ? ps->ps_class->sy_name.c_str() : "";
}

uint32_t withTotal(LinkPsect *ps, std::vector<const LinkPsect *> &path) {
  uint64_t total = ps->ps_total;
  path.push_back(ps);
  for (LinkPsect *child : ps->ps_with) {
    if (std::find(path.begin(), path.end(), child) != path.end()) continue;
    child->ps_withchild = 1;
    total += withTotal(child, path);
  }
  path.pop_back();
  ps->ps_withtotal = static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu));
  return ps->ps_withtotal;
}

uint32_t rangeTotalOf(const LinkPsect *ps) {
  return ps->ps_class && ps->ps_class->sy_ps ? ps->ps_class->sy_ps->ps_rangetotal : 0;
}

// The order of automatic allocation: placed psects first, higher spaces
// first, smaller classes first, psects nobody places "with" itself first,
// psects with with psects first, larger with trees first, more with psects
// first, later names first.
bool allocatesBefore(const LinkPsect *a, const LinkPsect *b) {
  if ((a->ps_state == PS_PLACED) != (b->ps_state == PS_PLACED)) return a->ps_state == PS_PLACED;
  if (a->ps_space != b->ps_space) return a->ps_space > b->ps_space;
  if (rangeTotalOf(a) != rangeTotalOf(b)) return rangeTotalOf(a) < rangeTotalOf(b);
  if (a->ps_withchild != b->ps_withchild) return a->ps_withchild == 0;
  if (a->ps_with.empty() != b->ps_with.empty()) return !a->ps_with.empty();
  if (a->ps_withtotal != b->ps_withtotal) return a->ps_withtotal > b->ps_withtotal;
  if (a->ps_with.size() != b->ps_with.size()) return a->ps_with.size() > b->ps_with.size();
  return a->ps_sym->sy_seq > b->ps_sym->sy_seq;
}

// The segments of with psects that chain allocation placed in the block of
// a psect that was placed already.
void segmentsOfWith(LinkPsect *ps, std::vector<const LinkPsect *> &seen) {
  for (LinkPsect *child : ps->ps_with) {
    if (std::find(seen.begin(), seen.end(), child) != seen.end()) continue;
    seen.push_back(child);
    if (child->ps_state == PS_CHAINED)
      assign_segment(child);
    else
      segmentsOfWith(child, seen);
  }
}

}  // namespace

bool chain_allocate(std::vector<RangeEntry> &list, LinkPsect *ps, uint32_t low, uint32_t high,
                    bool top) {
  return chainAllocate(list, ps, low, high, top, -1);
}

void unroll(LinkPsect *ps) {
  std::vector<const LinkPsect *> seen;
  unrollTree(ps, seen);
}

bool alloc_in_class(LinkPsect *cls, LinkPsect *ps, uint32_t low, uint32_t &link, uint32_t &load,
                    bool top) {
  LinkSym *own = ps->ps_class;
  ps->ps_class = cls->ps_sym;
  // Units allocated in a class of another space leave that space's ranges.
  int removeSpace = own != cls->ps_sym && cls->ps_space != ps->ps_space2 ? cls->ps_space : -1;
  bool placed = chainAllocate(lk_ranges.master, ps, low, 0xFFFFFFFFu, top, removeSpace);
  if (placed) {
    if (ps->ps_state == PS_CHAINED) assign_segment(ps);
    link = ps->ps_link / units_delta(ps);
    load = ps->ps_load / units_delta(ps);
  } else if (ps->ps_total) {
    alert_msg(msg::can_t_find_0x_words_for, units_sizeUnits(ps->ps_total, ps),
              psect_name(ps).c_str(), cls->ps_sym->sy_name.c_str(),
              static_cast<unsigned long>(lk_ranges.largestFree));
    acfsmMessage(ps);
    ps->ps_sym->sy_marks |= MARK_PLACE_FAILED;
  }
  ps->ps_class = own;
  return placed;
}

void auto_allocate() {
  std::vector<LinkPsect *> candidates;
  for (LinkPsect *ps : lk_ps.list) {
    const LinkSym *owner = ps->ps_sym;
    if (!owner || !sym_isPsectName(owner) || (owner->sy_flags & OBJ_PSECT_ABS) || owner->sy_psect)
      continue;
    bool ranged = ps->ps_class && (ps->ps_class->sy_flags & SY_HAS_RANGES);
    bool with = !ps->ps_with.empty();
    if ((!with && ps->ps_state == PS_UNPLACED && ranged) ||
        (with && ps->ps_state != PS_SEGMENTED)) {
      traceAlloc("Add_alloc: %s %X", owner->sy_name.c_str(), ps->ps_total);
      candidates.push_back(ps);
    }
  }
  for (LinkPsect *ps : candidates) {
    std::vector<const LinkPsect *> path;
    withTotal(ps, path);
  }
  std::sort(candidates.begin(), candidates.end(), allocatesBefore);
  for (LinkPsect *ps : candidates) {
    bool with = !ps->ps_with.empty();
    if (ps->ps_state != PS_UNPLACED && !(with && ps->ps_state != PS_SEGMENTED)) continue;
    if (!chainAllocate(lk_ranges.master, ps, 0, 0xFFFFFFFFu, false, -1)) {
      uint32_t delta = units_delta(ps);
      alert_msg(msg::can_t_find_0x_words_0x, units_sizeUnits(ps->ps_total, ps),
                ps->ps_withtotal / delta, psect_name(ps).c_str(), classNameOf(ps),
                static_cast<unsigned long>(lk_ranges.largestFree));
      acfsmMessage(ps);
      ps->ps_sym->sy_marks |= MARK_PLACE_FAILED;
    } else if (ps->ps_state == PS_CHAINED) {
      assign_segment(ps);
    } else {
      std::vector<const LinkPsect *> seen = {ps};
      segmentsOfWith(ps, seen);
    }
  }
}
