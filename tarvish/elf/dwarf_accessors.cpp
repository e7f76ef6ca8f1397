// dwarf_accessors: the default accessor table over the byte-order and
// LEB128 helpers, so that every value is stored in the run's byte order.
#include "dwarf_accessors.h"

#include <cstring>

#include "dwarf.h"
#include "encode.h"
#include "zvdebug.h"

namespace {

// Routes reads and writes of DWARF values through one shared table of function pointers, so that
// byte order, strings, LEB128 numbers and offset scaling are switched as a set. The default table
// wraps the get and put helpers, copies strings with their terminator and returns offsets
// unscaled. Each forwarding function calls the matching slot of the current table, so a supplied
// table has to fill the slots that get used and has to be set before the values it governs are
// read or written. dwarf_get and dwarf_put choose the forwarding function from a byte count.
size_t copy_string(char *dst, const char *src) {
  size_t n = std::strlen(src);
  std::memcpy(dst, src, n + 1);
  return n + 1;
}

// strncpy fills the rest of the n bytes with zeros, so dst needs room for n bytes however short
// src is. The result counts the terminator: "abc" with n of 8 writes three letters and five zeros
// and returns 4.
size_t copy_nstring(char *dst, const char *src, size_t n) {
  std::strncpy(dst, src, n);
  return strnlen(dst, n) + 1;
}

// One copy function serves both directions of a string, since its bytes do not depend on byte
// order.
const DwarfAccessors default_accessors = {
    .get_u8 = [](const uint8_t *p) { return static_cast<uint8_t>(get8(p)); },
    .put_u8 = [](uint8_t *p, uint8_t v) { return put8(p, v); },
    .get_u16 = [](const uint8_t *p) { return static_cast<uint16_t>(get16(p)); },
    .put_u16 = [](uint8_t *p, uint16_t v) { return put16(p, v); },
    .get_u32 = [](const uint8_t *p) { return static_cast<uint32_t>(get32(p)); },
    .put_u32 = [](uint8_t *p, uint32_t v) { return put32(p, v); },
    .get_u64 = [](const uint8_t *p) { return get64(p); },
    .put_u64 = [](uint8_t *p, uint64_t v) { return put64(p, v); },
    .get_string = copy_string,
    .put_string = copy_string,
    .get_nstring = copy_nstring,
    .put_nstring = copy_nstring,
    .string_length = [](const char *s) { return std::strlen(s); },
    .string_size = [](const char *s) { return std::strlen(s) + 1; },
    .get_uleb128 = uleb128_get,
    .get_sleb128 = sleb128_get,
    .put_uleb128 = uleb128_put,
    .put_sleb128 = sleb128_put,
    .scale_offset = [](uint64_t n) { return n; },
    .unscale = [](uint64_t n) { return n; },
};

// Starts at the default table, so calls made before dwarf_set_accessors work. The table is held by
// pointer and not copied, so a supplied one must outlive its use.
const DwarfAccessors *current = &default_accessors;

}  // namespace

const DwarfAccessors *dwarf_default_accessors() { return &default_accessors; }
// A null table restores the default one, so current is never null.
void dwarf_set_accessors(const DwarfAccessors *table) {
  current = table ? table : &default_accessors;
}
const DwarfAccessors *dwarf_current_accessors() { return current; }

uint8_t dwarf_get_u8(const uint8_t *p) { return current->get_u8(p); }
uint8_t *dwarf_put_u8(uint8_t *p, uint8_t v) { return current->put_u8(p, v); }
uint16_t dwarf_get_u16(const uint8_t *p) { return current->get_u16(p); }
uint8_t *dwarf_put_u16(uint8_t *p, uint16_t v) { return current->put_u16(p, v); }
uint32_t dwarf_get_u32(const uint8_t *p) { return current->get_u32(p); }
uint8_t *dwarf_put_u32(uint8_t *p, uint32_t v) { return current->put_u32(p, v); }
uint64_t dwarf_get_u64(const uint8_t *p) { return current->get_u64(p); }
uint8_t *dwarf_put_u64(uint8_t *p, uint64_t v) { return current->put_u64(p, v); }
size_t dwarf_get_string(char *dst, const char *src) { return current->get_string(dst, src); }
size_t dwarf_put_string(char *dst, const char *src) { return current->put_string(dst, src); }
size_t dwarf_get_nstring(char *dst, const char *src, size_t n) {
  return current->get_nstring(dst, src, n);
}
size_t dwarf_put_nstring(char *dst, const char *src, size_t n) {
  return current->put_nstring(dst, src, n);
}
size_t dwarf_string_length(const char *s) { return current->string_length(s); }
size_t dwarf_string_size(const char *s) { return current->string_size(s); }
uint64_t dwarf_get_uleb128(const uint8_t **p) { return current->get_uleb128(p); }
int64_t dwarf_get_sleb128(const uint8_t **p) { return current->get_sleb128(p); }
unsigned dwarf_put_uleb128(uint8_t **p, uint64_t v) { return current->put_uleb128(p, v); }
unsigned dwarf_put_sleb128(uint8_t **p, int64_t v) { return current->put_sleb128(p, v); }
uint64_t dwarf_scale_offset(uint64_t n) { return current->scale_offset(n); }
uint64_t dwarf_unscale(uint64_t n) { return current->unscale(n); }

uint64_t dwarf_get(const uint8_t *p, unsigned size) {
  switch (size) {
    case 1:
      return dwarf_get_u8(p);
    case 2:
      return dwarf_get_u16(p);
    case 4:
      return dwarf_get_u32(p);
    case 8:
      return dwarf_get_u64(p);
    default:
      break;
  }
  ZVDEBUG_TRACEF("%s: Invalid number of bytes: %u", "dwarf_get", size);
  dwarf_internal_error();
  return 0;
}

// The casts keep the low bytes of the value: 0x12345 with a size of 2 stores 0x2345.
uint8_t *dwarf_put(uint8_t *p, uint64_t value, unsigned size) {
  switch (size) {
    case 1:
      return dwarf_put_u8(p, static_cast<uint8_t>(value));
    case 2:
      return dwarf_put_u16(p, static_cast<uint16_t>(value));
    case 4:
      return dwarf_put_u32(p, static_cast<uint32_t>(value));
    case 8:
      return dwarf_put_u64(p, value);
    default:
      return p;
  }
}
