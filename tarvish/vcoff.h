// vcoff: the Vendrel COFF variant: identification, reading into the debug
// model, the readable dump and the writer.
#ifndef ZV_TARVISH_VCOFF_H
#define ZV_TARVISH_VCOFF_H

#include <cstdint>
#include <cstdio>

// The memory widths of the run: taken from the optional header of the last
// file read, or decided by the writer from -P.
struct VcoffState {
  uint32_t processor = 0;
  uint32_t romWidth = 0, ramWidth = 0;  // bits of a program and of a data memory word
  uint32_t codeUnit = 1, dataUnit = 1;  // bytes per program and per data address
};
extern VcoffState vcoff_state;

bool vcoff_identify(FILE *in);
bool vcoff_read(FILE *in, const char *name);
bool vcoff_dump(FILE *in);
bool vcoff_write(FILE *out, const char *name);

// The COFF section number of a location {address, 1-based segment number}
// in the section table of the file being written.
uint32_t vcoff_section_number(uint64_t address, uint32_t segment);

#endif
