// lkranges: the free-range lists of the classes.
#include "lkranges.h"

#include "lkpsect.h"
#include "lksymtab.h"
#include "lkunits.h"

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

}  // namespace

void add_range(std::vector<RangeEntry> &list, LinkPsect *cls, uint32_t start, uint32_t length,
               uint32_t overrun, uint32_t load) {
  for (const RangeEntry &e : list) {
    if (e.r_class == cls && e.r_link <= start && e.r_link + e.r_length >= start + length &&
        e.r_overrun >= overrun && e.r_load - e.r_link == load - start)
      return;
  }
  RangeEntry e{start, length, load, overrun, cls, 0};
  if (!cutAtSpaceBase(e)) return;
  if (cls) cls->ps_rangetotal += e.r_length;
  list.push_back(e);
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

void build_free_list() {
  lk_ranges.master.clear();
  for (LinkPsect *cls : lk_ps.classes)
    for (const RangeEntry &r : cls->ps_ranges)
      add_range(lk_ranges.master, cls, r.r_link, r.r_length, r.r_overrun, r.r_load);
  std::vector<RangeEntry> &m = lk_ranges.master;
  for (size_t a = 0; a < m.size(); ++a) {
    for (size_t b = a + 1; b < m.size(); ++b) {
      if (!m[a].r_class || !m[b].r_class || m[a].r_class->ps_space != m[b].r_class->ps_space)
        continue;
      uint32_t a0 = m[a].r_load, a1 = m[a].r_load + m[a].r_length;
      uint32_t b0 = m[b].r_load, b1 = m[b].r_load + m[b].r_length;
      if (b0 < a1 && b1 > a1) m[b].r_flags |= RANGE_TOP;
      if (b0 < a1 && a0 < b1 && b1 < a1) m[a].r_flags |= RANGE_TOP;
    }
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

void auto_allocate() {}

bool alloc_in_class(LinkPsect *, LinkPsect *, uint32_t, uint32_t &, uint32_t &, bool) {
  return false;
}
