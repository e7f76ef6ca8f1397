// encode: fixed-width integers in the run's byte order, LEB128 numbers,
// hexadecimal digit pairs and the hexadecimal dump line shared by the
// readers and writers of tarvish.
#ifndef ZV_TARVISH_ENCODE_H
#define ZV_TARVISH_ENCODE_H

#include <cstdint>
#include <cstdio>

// The byte order of the run: set from -B, or from the header of the file
// being read.
struct EncodeState {
  int byteOrder = 0;  // 0 little-endian, 1 big-endian
};
extern EncodeState encode_state;

// Fixed-width integers.  get16..get128 and put16..put128 follow the byte
// order of encode_state at each call (0 little-endian, 1 big-endian).
uint64_t get8(const uint8_t *p);
uint64_t get16(const uint8_t *p);
uint64_t get32(const uint8_t *p);
uint64_t get64(const uint8_t *p);
void get128(const uint8_t *p, uint64_t *low, uint64_t *high);
uint8_t *put8(uint8_t *p, uint64_t value);
uint8_t *put16(uint8_t *p, uint64_t value);
uint8_t *put32(uint8_t *p, uint64_t value);
uint8_t *put64(uint8_t *p, uint64_t value);
uint8_t *put128(uint8_t *p, uint64_t low, uint64_t high);

// LEB128.  The put forms return the number of bytes written; all advance
// the cursor.
unsigned uleb128_put(uint8_t **cursor, uint64_t value);
unsigned sleb128_put(uint8_t **cursor, int64_t value);
uint64_t uleb128_get(const uint8_t **cursor);
int64_t sleb128_get(const uint8_t **cursor);

// Hexadecimal text: 0..15, or 65535 for a character that is no hex digit.
unsigned hex_digit(int c);
// The first two characters as a byte; 65535 when either is no hex digit.
unsigned hex_byte(const char *text);
// The first four characters as a 16-bit value; above 0xFFFF when a digit
// was invalid.
unsigned hex_word(const char *text);

// Prints `count` bytes as lines of at most `perLine` bytes, each line led by
// `addressFormat` with the address of its first byte; with `withText` the
// printable characters follow.
void hex_dump(FILE *stream, uint64_t address, unsigned perLine, const uint8_t *bytes,
              uint64_t count, const char *addressFormat, bool withText);

#endif
