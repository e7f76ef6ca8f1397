// segment: segments, data blocks and the placement of the blocks.
#include "segment.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lists.h"
#include "settings.h"
#include "stringcache.h"
#include "zvdebug.h"

// Keeps the list of segments and the list of data blocks, and ties the two together by segment
// number. add_segment collects the psect ranges inside a segment's window and starts a further
// segment wherever the psect flags change; add_data only stores a block. map_data_list_to_segments
// then works once over the blocks: it places them by load address, makes segments for those
// outside the windows, joins touching blocks, splits segments that hold several, and widens
// segments to cover their first block. Segments and blocks must therefore be added before that
// call.
DbgSegmentState dbg_segments;

namespace {

// The sort key of add_seg_internal. It follows the same rule as the window test in add_seg_range:
// the start address for an absolute psect, the load address for others.
uint64_t range_address(const DbgSegRange &r) {
  const DbgPsectRange *pr = r.sr_psect->ranges[r.index].get();
  return r.sr_psect->absolute ? pr->start : pr->load;
}

const DbgPsectRange &psect_range(const DbgSegRange &r) { return *r.sr_psect->ranges[r.index]; }

void trace_segment(const DbgSegment *s) {
  if (!ZVDEBUG_TRACING()) return;
  unsigned long last = static_cast<unsigned long>(s->linkAddress + s->size - 1);
  if (s->linkAddress != s->loadAddress)
    ZVDEBUG_TRACEF("SEGMENT: \"%s\" @[%lX-%lX][%lX+%lX] space[%u] flags[%s] delta[%u]", s->name,
                   static_cast<unsigned long>(s->linkAddress), last,
                   static_cast<unsigned long>(s->loadAddress), static_cast<unsigned long>(s->size),
                   s->space, psect_flags_str(s->flags), s->delta);
  else
    ZVDEBUG_TRACEF("SEGMENT: \"%s\" @[%lX-%lX] space[%u] flags[%s] delta[%u]", s->name,
                   static_cast<unsigned long>(s->linkAddress), last, s->space,
                   psect_flags_str(s->flags), s->delta);
  // The range list is used without a null test; append_segment gives every segment it makes a
  // list, even if an empty one.
  for (const DbgSegRange &r : *s->ranges) {
    const DbgPsectRange &pr = psect_range(r);
    ZVDEBUG_TRACEF("  RANGE: \"%s\" @[%lX-%lX] flags[%s]", r.sr_psect->name,
                   static_cast<unsigned long>(pr.start), static_cast<unsigned long>(pr.end),
                   psect_flags_str(r.sr_psect->flags));
  }
}

DbgSegment *append_segment(const DbgSegment &templ) {
  auto seg = std::make_unique<DbgSegment>(templ);
  seg->name = cache_string(templ.name ? templ.name : "");
  // The copied template may share its range list, so the new segment gets one of its own. The
  // returned pointer stays good while the list grows, because the list holds owning pointers and
  // not the segments themselves.
  seg->ranges = std::make_shared<std::vector<DbgSegRange>>();
  dbg_segments.segments.push_back(std::move(seg));
  return dbg_segments.segments.back().get();
}

uint32_t segment_count() { return static_cast<uint32_t>(dbg_segments.segments.size()); }

}  // namespace

std::vector<DbgSegRange> &segment_ranges(DbgSegment *segment) {
  if (!segment->ranges) segment->ranges = std::make_shared<std::vector<DbgSegRange>>();
  return *segment->ranges;
}

void add_seg_internal(bool gather, const DbgSegment &templ) {
  // A name already in the list makes the call do nothing, without a message. split_segment detects
  // this by comparing the list size before and after.
  if (segment_find(templ.name ? templ.name : "")) return;
  DbgSegment *seg = append_segment(templ);
  if (seg->fixed) {
    trace_segment(seg);
    return;
  }
  if (gather)
    for (auto &p : dbg_model.psects) add_seg_range(seg, p.get());
  // The collected ranges are taken out and dealt out again below, since some of them may go to new
  // segments. With gather off the list is empty, and the segment keeps the size and flags of its
  // template.
  std::vector<DbgSegRange> ranges = std::move(*seg->ranges);
  seg->ranges->clear();
  std::stable_sort(ranges.begin(), ranges.end(), [](const DbgSegRange &a, const DbgSegRange &b) {
    return range_address(a) < range_address(b);
  });
  if (ranges.empty()) {
    trace_segment(seg);
    return;
  }
  DbgSegment *cur = seg;
  // The window size has served its purpose in add_seg_range; from here the size is the sum of the
  // range lengths, and the flags are those of the first range.
  cur->size = 0;
  cur->flags = ranges[0].sr_psect->flags;
  for (const DbgSegRange &r : ranges) {
    const DbgPsectRange &pr = psect_range(r);
    // Only the current segment is compared, so ranges with flags A, A, B, A in address order end
    // up in three segments, not two.
    if (r.sr_psect->flags != cur->flags) {
      trace_segment(cur);
      DbgSegment t;
      t.number = segment_count() + 1;
      t.linkAddress = pr.start;
      t.loadAddress = pr.load;
      t.flags = r.sr_psect->flags;
      t.delta = cur->delta;
      t.space = cur->space;
      t.fixed = cur->fixed;
      t.name = unique_segment_name(r.sr_psect->name);
      cur = append_segment(t);
    }
    cur->ranges->push_back(r);
    // The end address is inclusive, hence the one added: 0x100 to 0x1FF is 0x100 bytes.
    cur->size += pr.end + 1 - pr.start;
  }
  trace_segment(cur);
}

void add_segment(const DbgSegment &templ) { add_seg_internal(true, templ); }

void add_seg_range(DbgSegment *segment, DbgPsect *psect) {
  if ((psect->flags & PDB_SKIP) || psect->ps_space != segment->space) return;
  for (uint32_t i = 0; i < psect->ranges.size(); ++i) {
    const DbgPsectRange &pr = *psect->ranges[i];
    uint64_t length = pr.end + 1 - pr.start;
    if (length == 0) continue;
    uint64_t address = psect->absolute ? pr.start : pr.load;
    // The range must lie wholly inside the window. With a load address of 0x100 and a size of
    // 0x100, a range of 0x20 bytes at 0x1F0 would end at 0x210 and is left out.
    if (address >= segment->loadAddress && address + length <= segment->loadAddress + segment->size)
      segment_ranges(segment).push_back(DbgSegRange{psect, i});
  }
}

// Copies the bytes, which are not read when the length is 0. Segment 0 marks a block still to be
// placed; another number keeps it out of the placement pass. The returned pointer lasts only until
// join_blocks, which may merge the block into its neighbour and free it.
DbgData *add_data(uint64_t address, uint64_t length, const uint8_t *bytes, uint32_t segment) {
  auto d = std::make_unique<DbgData>();
  d->address = address;
  d->da_len = length;
  if (length) d->bytes.assign(bytes, bytes + length);
  d->da_seg = segment;
  dbg_segments.data.push_back(std::move(d));
  return dbg_segments.data.back().get();
}

// Cuts bytes off the front for a positive n and off the tail for a negative one, and appends them
// to the list as a new block. For a block of 0x40 bytes at 0x100, n = 0x10 makes a piece at 0x100
// and leaves 0x30 bytes at 0x110; n = -0x10 makes a piece at 0x130 and leaves 0x30 bytes at 0x100.
// A cut of the whole length changes nothing.
void split_data(DbgData *block, int64_t n) {
  uint64_t cut = n < 0 ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
  if (cut == block->da_len) return;
  DB_ASSERT(cut < block->da_len);  // split_bytes < dp->da_len
  if (cut > block->da_len) return;
  auto piece = std::make_unique<DbgData>();
  if (n > 0) {
    piece->address = block->address;
    piece->bytes.assign(block->bytes.begin(), block->bytes.begin() + static_cast<ptrdiff_t>(cut));
    block->bytes.erase(block->bytes.begin(), block->bytes.begin() + static_cast<ptrdiff_t>(cut));
    block->address += cut;
  } else {
    uint64_t keep = block->da_len - cut;
    piece->address = block->address + keep;
    piece->bytes.assign(block->bytes.begin() + static_cast<ptrdiff_t>(keep), block->bytes.end());
    block->bytes.resize(keep);
  }
  piece->da_len = cut;
  block->da_len -= cut;
  ZVDEBUG_TRACEF("split off [%lX-%lX]", static_cast<unsigned long>(piece->address),
                 static_cast<unsigned long>(piece->address + piece->da_len - 1));
  dbg_segments.data.push_back(std::move(piece));
}

DbgSegment *segment_find(const char *name) {
  for (auto &s : dbg_segments.segments)
    if (std::strcmp(s->name, name) == 0) return s.get();
  return nullptr;
}

DbgSegment *segment_by_number(uint32_t number) {
  for (auto &s : dbg_segments.segments)
    if (s->number == number) return s.get();
  return nullptr;
}

// Gives the one-based position in the list of the segment that has this number and whose link
// addresses hold the scaled value, or the number passed in when there is none. A value of 0x80
// with a scale of 2 is looked up as 0x100.
uint32_t segment_for_address(uint64_t value, uint32_t number, uint64_t scale) {
  uint64_t a = value * scale;
  for (uint32_t i = 0; i < dbg_segments.segments.size(); ++i) {
    const DbgSegment &s = *dbg_segments.segments[i];
    if (s.number == number && s.linkAddress <= a && a < s.linkAddress + s.size) return i + 1;
  }
  return number;
}

bool segment_in_code_space(const DbgSegment *segment) { return is_code_space(segment->space); }
bool segment_in_data_space(const DbgSegment *segment) { return is_data_space(segment->space); }
bool segment_in_eeprom_space(const DbgSegment *segment) { return is_eeprom_space(segment->space); }

bool segment_in_code_space(uint32_t number) {
  // Number 0 stands for no segment, and it gives false just as an unknown number does.
  DbgSegment *s = number ? segment_by_number(number) : nullptr;
  return s && segment_in_code_space(s);
}
bool segment_in_data_space(uint32_t number) {
  DbgSegment *s = number ? segment_by_number(number) : nullptr;
  return s && segment_in_data_space(s);
}
bool segment_in_eeprom_space(uint32_t number) {
  DbgSegment *s = number ? segment_by_number(number) : nullptr;
  return s && segment_in_eeprom_space(s);
}

// Tries the base name, then base_1, base_2 and so on. The name is not reserved, so the segment has
// to be appended before another name is asked for.
const char *unique_segment_name(const char *base) {
  if (!segment_find(base)) return cache_string(base);
  for (unsigned i = 1;; ++i) {
    const char *name = cache_printf("%s_%u", base, i);
    if (!segment_find(name)) return name;
  }
}

namespace {

// Places one block into the first segment whose window holds any of it,
// cutting off the parts outside the window as blocks of their own.
void place_block(DbgData *block) {
  for (auto &sp : dbg_segments.segments) {
    const DbgSegment &s = *sp;
    if (s.flags & PDB_NOSPACE) continue;
    uint64_t lo = s.loadAddress, hi = s.loadAddress + s.size;  // [lo, hi)
    uint64_t start = block->address, end = block->address + block->da_len;
    uint64_t x = std::max(start, lo);
    // True when block and window share no byte, which includes an empty window or an empty block.
    if (x >= std::min(end, hi)) continue;
    // For a block at 0xF0 to 0x12F and a window at 0x100 to 0x11F, this cuts 0x10 bytes off the
    // front and the next step 0x10 off the tail. The pieces go to the end of the list, where the
    // loop of the caller reaches them and can try other segments.
    if (x > start) split_data(block, static_cast<int64_t>(x - start));
    if (block->address + block->da_len > hi)
      split_data(block, -static_cast<int64_t>(block->address + block->da_len - hi));
    block->da_seg = s.number;
    ZVDEBUG_TRACEF("data [%lX-%lX] -> seg[%s,%lX-%lX]\n",
                   static_cast<unsigned long>(block->address),
                   static_cast<unsigned long>(block->address + block->da_len - 1), s.name,
                   static_cast<unsigned long>(lo), static_cast<unsigned long>(hi - 1));
    return;
  }
}

void place_stray(DbgData *block) {
  DbgSegment *last = dbg_segments.lastStray;
  // A block that starts right where the newest stray segment ends extends it, so strays at 0x200
  // to 0x20F and 0x210 to 0x21F share one segment while a next one at 0x300 opens another.
  if (last && last->loadAddress + last->size == block->address) {
    last->size += block->da_len;
    block->da_seg = last->number;
    return;
  }
  DbgSegment t;
  t.number = segment_count() + 1;
  t.name = cache_printf("_stray_data_%u_", dbg_segments.strayCount++);
  t.linkAddress = t.loadAddress = block->address;
  t.size = block->da_len;
  t.flags = PDB_WRITE;
  t.delta = tarv_settings.codeDelta;
  t.space = tarv_settings.codeSpaces.empty() ? 0 : *tarv_settings.codeSpaces.begin();
  DbgSegment *s = append_segment(t);
  trace_segment(s);
  dbg_segments.lastStray = s;
  block->da_seg = s->number;
}

void join_blocks() {
  auto &data = dbg_segments.data;
  // Sorting by segment and then address puts touching blocks side by side. ensure_contiguous_data
  // and the widening step also rely on this order.
  std::stable_sort(data.begin(), data.end(), [](const auto &a, const auto &b) {
    if (a->da_seg != b->da_seg) return a->da_seg < b->da_seg;
    return a->address < b->address;
  });
  std::vector<std::unique_ptr<DbgData>> joined;
  for (auto &d : data) {
    if (!joined.empty()) {
      DbgData &last = *joined.back();
      // Only an exact touch joins: 0x10 bytes at 0x100 and 8 at 0x110 become one block of 0x18,
      // but a block at 0x120 stays apart.
      if (last.da_seg == d->da_seg && last.address + last.da_len == d->address) {
        last.bytes.insert(last.bytes.end(), d->bytes.begin(), d->bytes.end());
        last.da_len += d->da_len;
        continue;
      }
    }
    joined.push_back(std::move(d));
  }
  data = std::move(joined);
}

// Gives every block of a group of blocks of one segment a segment of its
// own, named "<segment>$<i>"; the first takes the old segment's place.
void split_segment(uint32_t number, size_t first, size_t count) {
  auto &segs = dbg_segments.segments;
  size_t pos = 0;
  while (pos < segs.size() && segs[pos]->number != number) ++pos;
  if (pos == segs.size()) return;
  DbgSegment *old = segs[pos].get();
  DbgData &b0 = *dbg_segments.data[first];
  // A lone block that fills the segment needs no split, and the segment keeps its name.
  if (count == 1 && b0.da_len == old->size) return;
  std::shared_ptr<std::vector<DbgSegRange>> ranges = old->ranges;
  // Keeps the replaced segment alive until the function returns, because later rounds still read
  // its name, addresses and flags through the old pointer.
  std::unique_ptr<DbgSegment> oldOwner;
  for (size_t i = 0; i < count; ++i) {
    DbgData &b = *dbg_segments.data[first + i];
    DbgSegment t;
    t.number = segment_count() + 1;
    t.name = cache_printf("%s$%u", old->name, static_cast<unsigned>(i));
    // Keeps the distance between link and load address: with the old segment linked at 0x8000 and
    // loaded at 0x100, a block at 0x120 is linked at 0x8020.
    t.linkAddress = b.address + old->linkAddress - old->loadAddress;
    t.loadAddress = b.address;
    t.size = b.da_len;
    t.flags = old->flags;
    t.delta = old->delta;
    t.space = old->space;
    size_t before = segs.size();
    add_seg_internal(false, t);
    if (segs.size() == before) continue;  // a segment of that name exists already
    // The pieces share one range list with the old segment, so a change made through one of them
    // shows in all.
    segs.back()->ranges = ranges;
    // The first piece takes over the old position and number, so other segments keep theirs.
    // Splitting number 2 of three segments into three blocks gives the pieces numbers 2, 4 and 5.
    if (i == 0) {
      std::unique_ptr<DbgSegment> s = std::move(segs.back());
      segs.pop_back();
      s->number = number;
      oldOwner = std::move(segs[pos]);
      segs[pos] = std::move(s);
      b.da_seg = number;
    } else {
      b.da_seg = segs.back()->number;
    }
  }
  // The old segment is about to be freed, so the stray pointer moves to its replacement.
  if (oldOwner && dbg_segments.lastStray == oldOwner.get())
    dbg_segments.lastStray = segs[pos].get();
}

void ensure_contiguous_data() {
  auto &data = dbg_segments.data;
  if (data.size() < 2) return;
  size_t i = 0;
  while (i < data.size()) {
    // Finds the end of the group before split_segment renumbers its blocks; afterwards the numbers
    // no longer show that they belonged together.
    size_t j = i + 1;
    while (j < data.size() && data[j]->da_seg == data[i]->da_seg) ++j;
    split_segment(data[i]->da_seg, i, j - i);
    i = j;
  }
}

}  // namespace

void map_data_list_to_segments() {
  if (dbg_segments.placed) return;
  dbg_segments.placed = true;
  auto &data = dbg_segments.data;
  if (data.empty()) return;
  // The size is read again each round and blocks are reached by index, because place_block can
  // append cut-off pieces while the loop runs.
  for (size_t i = 0; i < data.size(); ++i) {
    DbgData *block = data[i].get();
    if (block->da_seg != 0) continue;
    ZVDEBUG_TRACEF("data record [%lX-%lX]", static_cast<unsigned long>(block->address),
                   static_cast<unsigned long>(block->address + block->da_len - 1));
    place_block(block);
  }
  // Strays wait for a second pass so that a segment made for one of them cannot act as a window
  // for blocks not yet tried.
  for (size_t i = 0; i < data.size(); ++i)
    if (data[i]->da_seg == 0) place_stray(data[i].get());
  join_blocks();
  ensure_contiguous_data();

  auto &segs = dbg_segments.segments;
  if (tarv_settings.verbosity >= 1) {
    uint64_t total = 0;
    for (auto &d : data) total += d->da_len;
    std::fprintf(stderr, "\nData blocks: %u, total size %lX\n", static_cast<unsigned>(data.size()),
                 static_cast<unsigned long>(total));
    if (tarv_settings.verbosity >= 2)
      for (auto &d : data) {
        std::fprintf(stderr, "\t%lX-%lX", static_cast<unsigned long>(d->address),
                     static_cast<unsigned long>(d->address + d->da_len - 1));
        if (d->da_seg >= 1 && d->da_seg <= segs.size())
          std::fprintf(stderr, " %s", segs[d->da_seg - 1]->name);
        else
          std::fprintf(stderr, " seg %d", static_cast<int>(d->da_seg) - 1);
        std::fputc('\n', stderr);
      }
  }
  for (auto &sp : segs) {
    DbgSegment &s = *sp;
    // The list is sorted, so this finds the segment's block with the lowest address.
    auto it = std::find_if(data.begin(), data.end(),
                           [&](const auto &d) { return d->da_seg == s.number; });
    if (it == data.end()) continue;
    const DbgData &b = **it;
    uint64_t oldEnd = s.loadAddress + s.size;
    // A block that came with its segment number was never clipped to the window and may stick out.
    // For a segment loaded at 0x100, linked at 0x8100 and 0x20 long, a block of 0x40 bytes at 0xF0
    // moves the starts to 0xF0 and 0x80F0 and raises the size to 0x40.
    if (b.address < s.loadAddress && b.da_len != 0) {
      uint64_t shift = s.loadAddress - b.address;
      s.loadAddress = b.address;
      s.linkAddress -= shift;
    }
    uint64_t end = std::max(oldEnd, b.address + b.da_len) - s.loadAddress;
    if (end > s.size) s.size = end;
  }
  if (tarv_settings.verbosity >= 1) {
    std::fprintf(stderr, "\nSegments: %u\n", static_cast<unsigned>(segs.size()));
    for (auto &sp : segs) {
      const DbgSegment &s = *sp;
      std::fprintf(stderr, "\t%-*s %lX", 0, s.name, static_cast<unsigned long>(s.linkAddress));
      // An empty segment has no last address, so only its start is printed.
      if (s.size != 0)
        std::fprintf(stderr, "-%lX", static_cast<unsigned long>(s.linkAddress + s.size - 1));
      if (s.loadAddress != s.linkAddress)
        std::fprintf(stderr, " Load@%lX", static_cast<unsigned long>(s.loadAddress));
      std::fputc('\n', stderr);
    }
    std::fputc('\n', stderr);
  }
}
