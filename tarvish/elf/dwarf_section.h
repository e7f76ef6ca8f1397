// dwarf_section: the growable byte buffer in which each DWARF section is
// built.  Every write first makes sure that the buffer has its headroom
// free, then stores at the top; patches fill in fields reserved earlier.
// Lengths and offsets pass through the scale operations of the current
// accessor table (section units versus buffer bytes).
#ifndef ZV_TARVISH_DWARF_SECTION_H
#define ZV_TARVISH_DWARF_SECTION_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct DwarfSection {
  std::vector<uint8_t> ds_block;      // the allocated block; its size is the allocated size
  uint64_t ds_top = 0;                // offset of the next byte to write (the used size)
  uint32_t ds_realloc_threshold = 0;  // headroom that must be free before a write
  bool initialised = false;
};

void dwarf_section_init(DwarfSection *sec, uint64_t initialSize, uint32_t threshold);
uint64_t dwarf_section_alloc_size(const DwarfSection *sec);
// Grows the block by doubling until the headroom is free.
void dwarf_section_ensure_enough_memory(DwarfSection *sec);
// The same, but an uninitialised buffer is the internal error.
void dwarf_section_ensure_initalisation_and_enough_memory(DwarfSection *sec);

// Writes at the top; each returns the number of bytes written.
unsigned dwarf_section_put_u8(DwarfSection *sec, uint8_t v);
unsigned dwarf_section_put_u16(DwarfSection *sec, uint16_t v);
unsigned dwarf_section_put_u32(DwarfSection *sec, uint32_t v);
unsigned dwarf_section_put_u64(DwarfSection *sec, uint64_t v);
// size 1, 2, 4 or 8; any other size writes nothing and returns 0.
unsigned dwarf_section_put_value(DwarfSection *sec, uint64_t v, unsigned size);
unsigned dwarf_section_put_uleb128(DwarfSection *sec, uint64_t v);
unsigned dwarf_section_put_sleb128(DwarfSection *sec, int64_t v);
// The text and its zero; a null text is the empty string.
unsigned dwarf_section_put_string(DwarfSection *sec, const char *text);
// Advances the top by n section units without writing; returns the scaled count.
uint64_t dwarf_section_reserve(DwarfSection *sec, uint64_t n);

// Patches at an offset from the start.
void dwarf_section_patch_value(DwarfSection *sec, uint64_t offset, uint64_t v, unsigned size);
void dwarf_section_patch_u8(DwarfSection *sec, uint64_t offset, uint8_t v);
void dwarf_section_patch_u16(DwarfSection *sec, uint64_t offset, uint16_t v);

uint64_t dwarf_section_used_size(const DwarfSection *sec);
uint8_t *dwarf_section_address(DwarfSection *sec, uint64_t offset);
// The contents (the used bytes); the buffer is left uninitialised.
std::vector<uint8_t> dwarf_section_take(DwarfSection *sec);

#endif
