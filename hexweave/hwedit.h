// hwedit: hexweave's editing steps on the image: searches with replacement
// or deletion, serial codes, strings, checksum reservations, fills and the
// checksums, CRCs and SHA-256 digests.
#ifndef HEXWEAVE_HWEDIT_H
#define HEXWEAVE_HWEDIT_H

#include "hwoptions.h"

#include <cstdint>
#include <vector>

void hw_runFinds(void);
void hw_storeSerials(void);
void hw_storeStrings(void);
void hw_reserveChecksums(void);
void hw_runFills(void);
void hw_computeChecksums(void);

// The bytes of a checksum range as the computation takes them (existing
// blocks only, reversed words with word width 2, odd addresses skipped with
// "v"); `voids` tells whether an unused or deleted byte was among them.
void hw_checksumBytes(const HwChecksum &ck, std::vector<std::pair<uint64_t, uint8_t>> &bytes,
                      bool &voids);
// The result of a checksum over bytes with their addresses, least
// significant byte first (a digest in its own order), `width` bytes.
std::vector<uint8_t> hw_checksumResult(const HwChecksum &ck,
                                       const std::vector<std::pair<uint64_t, uint8_t>> &bytes);

#endif
