// hwhex: reading Intel HEX files into hexweave's image and writing the
// image as Intel HEX.
#ifndef HEXWEAVE_HWHEX_H
#define HEXWEAVE_HWHEX_H

#include "hwoptions.h"

#include <cstdio>
#include <string>

struct HwStartSegment {
  bool seen = false;
  uint16_t cs = 0;
  uint16_t ip = 0;
};

extern HwStartSegment hw_startSegment;

// Reads one input file (number n from 1) to its end record or the end of
// the file, storing its data with tag 8 + n; closes it.
void hw_readHex(HwInput &in, unsigned n);

// Writes the image as Intel HEX to a stream.
void hw_writeHex(FILE *out);

// Writes the image to the -O file (through a temporary file) or to standard
// output.
void hw_writeOutput(void);

#endif
