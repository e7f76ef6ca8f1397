// encode: byte orders, LEB128 and hexadecimal text.
#include "encode.h"

// Holds the byte-order setting and the conversions that obey it, along with LEB128 and hexadecimal
// text. The fixed-width functions go through order, which picks one of two constant tables by
// encode_state at each call, so a change of the setting affects the very next get or put. The
// tables are built from the templates get_n and put_n, with the byte order fixed at compile time.
// LEB128 and the hexadecimal functions do not depend on the setting.
EncodeState encode_state;

namespace {

// n bytes, least significant first (Big false) or most significant first.
template <bool Big>
uint64_t get_n(const uint8_t *p, unsigned n) {
  uint64_t v = 0;
  // The most significant byte is taken first in both orders: 12 34 in big-endian and 34 12 in
  // little-endian give 0x1234.
  for (unsigned i = 0; i < n; ++i) v = (v << 8) | p[Big ? i : n - 1 - i];
  return v;
}

template <bool Big>
uint8_t *put_n(uint8_t *p, uint64_t v, unsigned n) {
  // v gives up its low byte first, so big-endian output is filled from the end.
  for (unsigned i = 0; i < n; ++i, v >>= 8) p[Big ? n - 1 - i : i] = static_cast<uint8_t>(v);
  return p + n;
}

// The eight byte-order operations of one byte order.  A 128-bit value is
// its two 64-bit halves, the low half first in little-endian order.
struct ByteOrderOps {
  uint64_t (*get16)(const uint8_t *);
  uint64_t (*get32)(const uint8_t *);
  uint64_t (*get64)(const uint8_t *);
  void (*get128)(const uint8_t *, uint64_t *, uint64_t *);
  uint8_t *(*put16)(uint8_t *, uint64_t);
  uint8_t *(*put32)(uint8_t *, uint64_t);
  uint8_t *(*put64)(uint8_t *, uint64_t);
  uint8_t *(*put128)(uint8_t *, uint64_t, uint64_t);
};

template <bool Big>
constexpr ByteOrderOps byte_order_ops() {
  return {
      .get16 = [](const uint8_t *p) { return get_n<Big>(p, 2); },
      .get32 = [](const uint8_t *p) { return get_n<Big>(p, 4); },
      .get64 = [](const uint8_t *p) { return get_n<Big>(p, 8); },
      .get128 =
          [](const uint8_t *p, uint64_t *lo, uint64_t *hi) {
            *(Big ? hi : lo) = get_n<Big>(p, 8);
            *(Big ? lo : hi) = get_n<Big>(p + 8, 8);
          },
      .put16 = [](uint8_t *p, uint64_t v) { return put_n<Big>(p, v, 2); },
      .put32 = [](uint8_t *p, uint64_t v) { return put_n<Big>(p, v, 4); },
      .put64 = [](uint8_t *p, uint64_t v) { return put_n<Big>(p, v, 8); },
      .put128 =
          [](uint8_t *p, uint64_t lo, uint64_t hi) {
            // The inner call returns the position after its 8 bytes, where the other half goes.
            // With low 1 and high 2, big-endian output holds the 2 first.
            return put_n<Big>(put_n<Big>(p, Big ? hi : lo, 8), Big ? lo : hi, 8);
          },
  };
}

// Indexed by the byte-order setting.
const ByteOrderOps byte_orders[2] = {byte_order_ops<false>(), byte_order_ops<true>()};

// Any nonzero setting means big-endian, so the index stays within the two tables.
const ByteOrderOps &order() { return byte_orders[encode_state.byteOrder ? 1 : 0]; }

}  // namespace

uint64_t get8(const uint8_t *p) { return *p; }
uint64_t get16(const uint8_t *p) { return order().get16(p); }
uint64_t get32(const uint8_t *p) { return order().get32(p); }
uint64_t get64(const uint8_t *p) { return order().get64(p); }
void get128(const uint8_t *p, uint64_t *low, uint64_t *high) { order().get128(p, low, high); }
uint8_t *put8(uint8_t *p, uint64_t value) {
  *p = static_cast<uint8_t>(value);
  return p + 1;
}
uint8_t *put16(uint8_t *p, uint64_t value) { return order().put16(p, value); }
uint8_t *put32(uint8_t *p, uint64_t value) { return order().put32(p, value); }
uint8_t *put64(uint8_t *p, uint64_t value) { return order().put64(p, value); }
uint8_t *put128(uint8_t *p, uint64_t low, uint64_t high) { return order().put128(p, low, high); }

unsigned uleb128_put(uint8_t **cursor, uint64_t value) {
  unsigned n = 0;
  do {
    uint8_t byte = value & 0x7F;
    value >>= 7;
    // The top bit says that more bytes follow: 300 becomes AC 02. Zero still yields one byte.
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
    value >>= 7;  // arithmetic shift of a signed value
    // Bit 6 of the last byte is the sign for the reader. -65 leaves 3F with that bit clear, so a
    // second byte is needed: BF 7F.
    bool done = (value == 0 && !(byte & 0x40)) || (value == -1 && (byte & 0x40));
    if (!done) byte |= 0x80;
    *(*cursor)++ = byte;
    ++n;
    if (done) return n;
  }
}

uint64_t uleb128_get(const uint8_t **cursor) {
  uint64_t value = 0;
  unsigned shift = 0;
  uint8_t byte;
  do {
    byte = *(*cursor)++;
    if (shift < 64) value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    shift += 7;
  } while (byte & 0x80);
  return value;
}

int64_t sleb128_get(const uint8_t **cursor) {
  uint64_t value = 0;
  unsigned shift = 0;
  uint8_t byte;
  do {
    byte = *(*cursor)++;
    if (shift < 64) value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    shift += 7;
  } while (byte & 0x80);
  // Extends the sign above the last group. After ten bytes shift is 70, and bit 63 has already
  // come from the data.
  if (shift < 64 && (byte & 0x40)) value |= ~uint64_t{0} << shift;
  return static_cast<int64_t>(value);
}

// Returns 65535 for a character that is no digit, so callers test for more than 15.
unsigned hex_digit(int c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 65535;
}

unsigned hex_byte(const char *text) {
  unsigned hi = hex_digit(text[0]);
  // Leaves before text[1] is read, so an empty text is not overrun.
  if (hi > 15) return 65535;
  unsigned lo = hex_digit(text[1]);
  if (lo > 15) return 65535;
  return hi * 16 + lo;
}

// Joins two pairs, the first as the high byte: "1A2B" gives 26 * 256 + 43 = 6699.
unsigned hex_word(const char *text) {
  unsigned hi = hex_byte(text);
  // the second pair is not read past the end of a shorter text
  unsigned lo = text[0] && text[1] ? hex_byte(text + 2) : 65535;
  return hi * 256 + lo;
}

void hex_dump(FILE *stream, uint64_t address, unsigned perLine, const uint8_t *bytes,
              uint64_t count, const char *addressFormat, bool withText) {
  // A step of 0 would never end the loop.
  if (perLine == 0) perLine = 1;
  for (uint64_t at = 0; at < count; at += perLine) {
    uint64_t n = count - at < perLine ? count - at : perLine;
    // addressFormat must consume exactly one unsigned long, as "%8lX" does.
    std::fprintf(stream, addressFormat, static_cast<unsigned long>(address + at));
    for (uint64_t i = 0; i < n; ++i) std::fprintf(stream, " %02X", bytes[at + i]);
    if (withText) {
      // Three spaces stand for each absent byte, which keeps the text column aligned on a short
      // last line.
      for (uint64_t i = n; i < perLine; ++i) std::fputs("   ", stream);
      std::fputc(' ', stream);
      for (uint64_t i = 0; i < n; ++i) {
        uint8_t c = bytes[at + i];
        std::fputc(c >= 32 && c <= 126 ? c : '.', stream);
      }
    }
    std::fputc('\n', stream);
  }
}
