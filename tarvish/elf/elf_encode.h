// elf_encode: fixed-width integers in the run's byte order and the LEB128
// numbers of DWARF, as the ELF container and the DWARF writers store them.
#ifndef ZV_TARVISH_ELF_ENCODE_H
#define ZV_TARVISH_ELF_ENCODE_H

#include <cstdint>

// Fixed-width integers; get16..get64 and put16..put64 follow the byte order
// of the run setting at each call.  The put forms return the pointer just
// past the bytes written.
uint64_t get8(const uint8_t *p);
uint64_t get16(const uint8_t *p);
uint64_t get32(const uint8_t *p);
uint64_t get64(const uint8_t *p);
uint8_t *put8(uint8_t *p, uint64_t value);
uint8_t *put16(uint8_t *p, uint64_t value);
uint8_t *put32(uint8_t *p, uint64_t value);
uint8_t *put64(uint8_t *p, uint64_t value);

// LEB128.  The put forms return the number of bytes written; all advance
// the cursor.
unsigned uleb128_put(uint8_t **cursor, uint64_t value);
unsigned sleb128_put(uint8_t **cursor, int64_t value);
uint64_t uleb128_get(const uint8_t **cursor);
int64_t sleb128_get(const uint8_t **cursor);

#endif
