// ohoutput: objhexer's output file and its formats: the text record formats
// (Intel HEX, S-records, TEKHEX, extended TEKHEX), the CRC-protected record
// stream of -UB, the binary image and the executable formats.
#ifndef OBJHEXER_OHOUTPUT_H
#define OBJHEXER_OHOUTPUT_H

#include "objfmt.h"
#include "ohoptions.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

struct OhOutput {
  FILE *file = nullptr;
  std::string name;
  uint32_t upper = 0;  // Intel HEX: upper 16 address bits last set
  uint16_t crc = 0;    // -UB register
  time_t now = 0;      // the time of the run (dates of -UB and COFF)
};

extern OhOutput oh_output;

// Writes bytes to the output; fatal 413 when fewer are written.
void out_write(const void *bytes, size_t count);
void out_text(const std::string &text);

// A multi-byte field (1, 2 or 4 bytes) in the output byte order: the
// object's order, reversed with -V.
void out_field(uint8_t *dst, unsigned size, uint32_t value);

// Written while the object is read.
void out_saLine(const std::string &name, uint32_t value);  // -MA
void out_ubHeader(void);                                   // -UB, at IDENT
void out_ubSymbol(const ObjSymEntry &sym);                 // -UB, per SYM entry

// After END: the relocation table of the image form.
void out_placeRelocations(void);

// Writes the whole output of the selected format from the image.
void out_writeOutput(void);
// The text formats and the -UB stream (Intel HEX for any other kind).
void out_writeText(OhOutputKind kind);

// The pieces of the text formats, exposed for tests.
// The records the image is cut into (address, bytes), in address order,
// with at most `maxLength` bytes each before rounding.
void out_cutRecordsInto(uint32_t maxLength,
                        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> &records);

// The largest number of data bytes a record of each format may hold.
uint32_t out_recordLimit(uint32_t formatLimit);

// The -UB CRC step over one byte.
uint16_t out_crcByte(uint16_t crc, uint8_t byte);
// The value of a character in an extended TEKHEX checksum; -1 for none.
int out_tekCharValue(char c);

// Binary writer of the image with the given base (file offset of address A
// is A - base); the executable formats call it after their headers.
void out_writeBinary(int64_t base);

#endif
