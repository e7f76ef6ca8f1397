// dwarf_section: DWARF section buffers.
#include "dwarf_section.h"

#include <cstring>

#include "dwarf.h"
#include "dwarf_accessors.h"
#include "zvdebug.h"

namespace {

// The longest LEB128 encoding of a 64-bit value.
constexpr unsigned MAX_LEB128 = 10;

// The pointer holds until the block next grows, since a resize may move the bytes; take it after
// the memory check.
uint8_t *top(DwarfSection *sec) { return sec->ds_block.data() + sec->ds_top; }

// Room for `bytes` beyond the usual headroom: the threshold is raised for
// the check and restored afterwards.
void ensure_room_for(DwarfSection *sec, uint64_t bytes) {
  uint32_t saved = sec->ds_realloc_threshold;
  // Growth looks at the threshold alone, so a long string or block has to pass as a larger
  // threshold for this one check.
  if (bytes > saved) sec->ds_realloc_threshold = static_cast<uint32_t>(bytes);
  dwarf_section_ensure_initalisation_and_enough_memory(sec);
  sec->ds_realloc_threshold = saved;
}

// One fixed-size value at the top.
unsigned put_fixed(DwarfSection *sec, uint64_t v, unsigned size) {
  dwarf_section_ensure_initalisation_and_enough_memory(sec);
  dwarf_put(top(sec), v, size);
  sec->ds_top += size;
  return size;
}

}  // namespace

void dwarf_section_init(DwarfSection *sec, uint64_t initialSize, uint32_t threshold) {
  // A second call changes nothing, so a module that wants an empty buffer resets its state first.
  if (sec->initialised) return;
  // The LEB128 writers check for the usual headroom and not for the length of the number, so the
  // threshold must cover the longest encoding.
  DB_ASSERT(threshold > MAX_LEB128);
  sec->ds_block.assign(initialSize, 0);
  sec->ds_top = 0;
  sec->ds_realloc_threshold = threshold;
  sec->initialised = true;
}

uint64_t dwarf_section_alloc_size(const DwarfSection *sec) { return sec->ds_block.size(); }

void dwarf_section_ensure_enough_memory(DwarfSection *sec) {
  // Doubling until the headroom is free: one doubling for every write that
  // fits the threshold, more only for a string or block longer than the
  // whole buffer.
  uint64_t size = sec->ds_block.size();
  // Zero would stay zero when doubled and the loop would not end. As an example of growth, size 64
  // with 60 bytes used and threshold 20 needs 80 and becomes 128.
  if (size == 0) size = 1;
  while (size < sec->ds_top + sec->ds_realloc_threshold) size *= 2;
  if (size != sec->ds_block.size()) sec->ds_block.resize(size, 0);
}

void dwarf_section_ensure_initalisation_and_enough_memory(DwarfSection *sec) {
  if (!sec->initialised) {
    ZVDEBUG_TRACEF("%s: Module wasn't properly initialised", "dwarf_section");
    dwarf_internal_error();
  }
  dwarf_section_ensure_enough_memory(sec);
}

unsigned dwarf_section_put_u8(DwarfSection *sec, uint8_t v) { return put_fixed(sec, v, 1); }
unsigned dwarf_section_put_u16(DwarfSection *sec, uint16_t v) { return put_fixed(sec, v, 2); }
unsigned dwarf_section_put_u32(DwarfSection *sec, uint32_t v) { return put_fixed(sec, v, 4); }
unsigned dwarf_section_put_u64(DwarfSection *sec, uint64_t v) { return put_fixed(sec, v, 8); }

// Sizes other than 1, 2, 4 and 8 write nothing and return 0. Larger values are cut to their low
// bytes.
unsigned dwarf_section_put_value(DwarfSection *sec, uint64_t v, unsigned size) {
  switch (size) {
    case 1:
      return dwarf_section_put_u8(sec, static_cast<uint8_t>(v));
    case 2:
      return dwarf_section_put_u16(sec, static_cast<uint16_t>(v));
    case 4:
      return dwarf_section_put_u32(sec, static_cast<uint32_t>(v));
    case 8:
      return dwarf_section_put_u64(sec, v);
    default:
      return 0;
  }
}

unsigned dwarf_section_put_uleb128(DwarfSection *sec, uint64_t v) {
  dwarf_section_ensure_initalisation_and_enough_memory(sec);
  uint8_t *p = top(sec);
  // The encoder writes straight into the block, and its count moves the top.
  unsigned n = dwarf_put_uleb128(&p, v);
  sec->ds_top += n;
  return n;
}

unsigned dwarf_section_put_sleb128(DwarfSection *sec, int64_t v) {
  dwarf_section_ensure_initalisation_and_enough_memory(sec);
  uint8_t *p = top(sec);
  unsigned n = dwarf_put_sleb128(&p, v);
  sec->ds_top += n;
  return n;
}

unsigned dwarf_section_put_string(DwarfSection *sec, const char *text) {
  // A null text is written as an empty one.
  if (!text) text = "";
  // The text with its zero must fit the headroom.
  uint64_t size = dwarf_scale_offset(dwarf_string_size(text));
  ensure_room_for(sec, size);
  size_t n = dwarf_put_string(reinterpret_cast<char *>(top(sec)), text);
  sec->ds_top += n;
  return static_cast<unsigned>(n);
}

// Skips room for a field whose value is not known yet. The caller notes the used size beforehand
// and passes it to dwarf_section_patch_value later. The result is in buffer bytes, not in the
// units of `n`.
uint64_t dwarf_section_reserve(DwarfSection *sec, uint64_t n) {
  uint64_t bytes = dwarf_scale_offset(n);
  ensure_room_for(sec, bytes);
  sec->ds_top += bytes;
  return bytes;
}

void dwarf_section_patch_value(DwarfSection *sec, uint64_t offset, uint64_t v, unsigned size) {
  uint64_t bytes = size;
  DB_ASSERT(offset + dwarf_scale_offset(bytes) < sec->ds_block.size());
  // Never outside the block, also when the check above is not made.
  uint64_t span = dwarf_scale_offset(bytes);
  // Subtracting from the size, once the offset is known to be within it, avoids a sum that could
  // wrap. A patch that does not fit is dropped.
  if (offset > sec->ds_block.size() || span > sec->ds_block.size() - offset) return;
  // The top stays where it is, so patching does not disturb later writes.
  dwarf_put(sec->ds_block.data() + offset, v, size);
}

void dwarf_section_patch_u8(DwarfSection *sec, uint64_t offset, uint8_t v) {
  dwarf_section_patch_value(sec, offset, v, 1);
}

void dwarf_section_patch_u16(DwarfSection *sec, uint64_t offset, uint16_t v) {
  dwarf_section_patch_value(sec, offset, v, 2);
}

uint64_t dwarf_section_used_size(const DwarfSection *sec) { return sec->ds_top; }

// The address is good until the next write that makes the block grow.
uint8_t *dwarf_section_address(DwarfSection *sec, uint64_t offset) {
  return sec->ds_block.data() + offset;
}

std::vector<uint8_t> dwarf_section_take(DwarfSection *sec) {
  std::vector<uint8_t> contents = std::move(sec->ds_block);
  // The block is larger than its contents because of the headroom, so it is cut to the used size.
  // This must precede the reset below, which clears the top. The section then has to be
  // initialised again before further use.
  contents.resize(sec->ds_top);
  *sec = DwarfSection{};
  return contents;
}
