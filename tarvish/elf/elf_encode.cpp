// elf_encode: byte orders and LEB128.
#include "elf_encode.h"

#include "elfdw_settings.h"

namespace {

// Converts integers to and from bytes, at fixed width and as LEB128. The get and put functions for
// 16 to 64 bits hand their width to get_n and put_n, which ask big_endian at each call and choose
// the direction of their loop by it. LEB128 has one byte order of its own and ignores the setting.
// Nothing here checks a buffer's length, so callers must provide enough room or input.
bool big_endian() { return elfdw_settings.byteOrder != 0; }

uint64_t get_n(const uint8_t *p, unsigned n) {
  uint64_t v = 0;
  if (big_endian()) {
    for (unsigned i = 0; i < n; ++i) v = (v << 8) | p[i];
  } else {
    // Starts at the last byte, the most significant here: the bytes 34 12 give 0x1234.
    for (unsigned i = n; i-- > 0;) v = (v << 8) | p[i];
  }
  return v;
}

uint8_t *put_n(uint8_t *p, uint64_t v, unsigned n) {
  if (big_endian()) {
    // Fills from the end, as v gives up its low byte first; bits above n bytes are dropped.
    for (unsigned i = n; i-- > 0; v >>= 8) p[i] = static_cast<uint8_t>(v);
  } else {
    for (unsigned i = 0; i < n; ++i, v >>= 8) p[i] = static_cast<uint8_t>(v);
  }
  return p + n;
}

}  // namespace

uint64_t get8(const uint8_t *p) { return *p; }
uint64_t get16(const uint8_t *p) { return get_n(p, 2); }
uint64_t get32(const uint8_t *p) { return get_n(p, 4); }
uint64_t get64(const uint8_t *p) { return get_n(p, 8); }
uint8_t *put8(uint8_t *p, uint64_t value) {
  *p = static_cast<uint8_t>(value);
  return p + 1;
}
uint8_t *put16(uint8_t *p, uint64_t value) { return put_n(p, value, 2); }
uint8_t *put32(uint8_t *p, uint64_t value) { return put_n(p, value, 4); }
uint8_t *put64(uint8_t *p, uint64_t value) { return put_n(p, value, 8); }

unsigned uleb128_put(uint8_t **cursor, uint64_t value) {
  unsigned n = 0;
  do {
    uint8_t byte = value & 0x7F;
    value >>= 7;
    if (value != 0) byte |= 0x80;
    *(*cursor)++ = byte;
    ++n;
  } while (value != 0);
  return n;
}

unsigned sleb128_put(uint8_t **cursor, int64_t value) {
  unsigned n = 0;
  for (;;) {
    uint8_t byte = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;  // arithmetic shift keeps the sign
    // Stops only when bit 6 of the byte agrees with the sign. 64 needs C0 00, as 40 alone would
    // read as -64.
    bool last = (value == 0 && !(byte & 0x40)) || (value == -1 && (byte & 0x40));
    if (!last) byte |= 0x80;
    *(*cursor)++ = byte;
    ++n;
    if (last) return n;
  }
}

namespace {

// The value of a LEB128 number's 7-bit groups; the shift after its last
// byte and that byte are handed back for the sign.
uint64_t leb128_groups(const uint8_t **cursor, unsigned *shift, uint8_t *last) {
  uint64_t value = 0;
  uint8_t byte;
  *shift = 0;
  do {
    byte = *(*cursor)++;
    // Shifting 64 bits by 64 or more is undefined, so later groups are read but not added.
    if (*shift < 64) value |= static_cast<uint64_t>(byte & 0x7F) << *shift;
    *shift += 7;
  } while (byte & 0x80);
  *last = byte;
  return value;
}

}  // namespace

uint64_t uleb128_get(const uint8_t **cursor) {
  unsigned shift;
  uint8_t last;
  return leb128_groups(cursor, &shift, &last);
}

int64_t sleb128_get(const uint8_t **cursor) {
  unsigned shift;
  uint8_t last;
  uint64_t value = leb128_groups(cursor, &shift, &last);
  // Fills the bits above the last group with ones: the byte 7F gives 127, then -1.
  if (shift < 64 && (last & 0x40)) value |= ~uint64_t{0} << shift;
  return static_cast<int64_t>(value);
}
