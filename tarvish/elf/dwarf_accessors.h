// dwarf_accessors: the byte accessors through which every DWARF value is
// read and written.  The ELF output extension of the run supplies the
// table; the module-level functions call the slot of the current table.
#ifndef ZV_TARVISH_DWARF_ACCESSORS_H
#define ZV_TARVISH_DWARF_ACCESSORS_H

#include <cstddef>
#include <cstdint>

struct DwarfAccessors {
  uint8_t (*get_u8)(const uint8_t *p);
  uint8_t *(*put_u8)(uint8_t *p, uint8_t v);
  uint16_t (*get_u16)(const uint8_t *p);
  uint8_t *(*put_u16)(uint8_t *p, uint16_t v);
  uint32_t (*get_u32)(const uint8_t *p);
  uint8_t *(*put_u32)(uint8_t *p, uint32_t v);
  uint64_t (*get_u64)(const uint8_t *p);
  uint8_t *(*put_u64)(uint8_t *p, uint64_t v);
  size_t (*get_string)(char *dst, const char *src);
  size_t (*put_string)(char *dst, const char *src);
  size_t (*get_nstring)(char *dst, const char *src, size_t n);
  size_t (*put_nstring)(char *dst, const char *src, size_t n);
  size_t (*string_length)(const char *s);
  size_t (*string_size)(const char *s);
  uint64_t (*get_uleb128)(const uint8_t **p);
  int64_t (*get_sleb128)(const uint8_t **p);
  unsigned (*put_uleb128)(uint8_t **p, uint64_t v);
  unsigned (*put_sleb128)(uint8_t **p, int64_t v);
  // Section units to buffer bytes, and back.
  uint64_t (*scale_offset)(uint64_t n);
  uint64_t (*unscale)(uint64_t n);
};

const DwarfAccessors *dwarf_default_accessors();
void dwarf_set_accessors(const DwarfAccessors *table);
const DwarfAccessors *dwarf_current_accessors();

uint8_t dwarf_get_u8(const uint8_t *p);
uint8_t *dwarf_put_u8(uint8_t *p, uint8_t v);
uint16_t dwarf_get_u16(const uint8_t *p);
uint8_t *dwarf_put_u16(uint8_t *p, uint16_t v);
uint32_t dwarf_get_u32(const uint8_t *p);
uint8_t *dwarf_put_u32(uint8_t *p, uint32_t v);
uint64_t dwarf_get_u64(const uint8_t *p);
uint8_t *dwarf_put_u64(uint8_t *p, uint64_t v);
size_t dwarf_get_string(char *dst, const char *src);
size_t dwarf_put_string(char *dst, const char *src);
size_t dwarf_get_nstring(char *dst, const char *src, size_t n);
size_t dwarf_put_nstring(char *dst, const char *src, size_t n);
size_t dwarf_string_length(const char *s);
size_t dwarf_string_size(const char *s);
uint64_t dwarf_get_uleb128(const uint8_t **p);
int64_t dwarf_get_sleb128(const uint8_t **p);
unsigned dwarf_put_uleb128(uint8_t **p, uint64_t v);
unsigned dwarf_put_sleb128(uint8_t **p, int64_t v);
uint64_t dwarf_scale_offset(uint64_t n);
uint64_t dwarf_unscale(uint64_t n);

// A value of 1, 2, 4 or 8 bytes.  dwarf_get of another size is the DWARF
// internal error; dwarf_put of another size writes nothing and returns p.
uint64_t dwarf_get(const uint8_t *p, unsigned size);
uint8_t *dwarf_put(uint8_t *p, uint64_t value, unsigned size);

#endif
