// pcodescramble: the scrambling of p-code modules inside p-code libraries,
// shared by the librarian, which scrambles a module's body when it stores
// it, and the code generator, which undoes it while reading.
//
// The first line of a module (its version header) is stored as it stands.
// Every following byte b is stored as b XOR (n XOR table[n AND 31]), where n
// is a running 8-bit counter that is 1 for the first byte after the header
// line; the same operation undoes it.
#ifndef ZV_PCODESCRAMBLE_H
#define ZV_PCODESCRAMBLE_H

#include <cstdint>

constexpr uint8_t PCODE_SCRAMBLE_TABLE[32] = {
    0x5A, 0xC3, 0x1E, 0x97, 0x3B, 0xE4, 0x62, 0x0D, 0xB8, 0x71, 0x2F, 0xD6, 0x49, 0x8C, 0xF0, 0x35,
    0xA7, 0x14, 0x6B, 0xDE, 0x83, 0x58, 0xC9, 0x26, 0x9F, 0x40, 0xEB, 0x7C, 0x11, 0xB2, 0x66, 0xDA,
};

// Advances the counter and returns the byte scrambled (or unscrambled).
inline uint8_t pcodeScrambleByte(uint8_t byte, uint8_t *counter) {
  *counter = static_cast<uint8_t>(*counter + 1);
  return static_cast<uint8_t>(byte ^ (*counter ^ PCODE_SCRAMBLE_TABLE[*counter & 31]));
}

#endif
