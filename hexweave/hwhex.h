// hwhex: reading Intel HEX files into hexweave's image and writing the
// image as Intel HEX.
#ifndef HEXWEAVE_HWHEX_H
#define HEXWEAVE_HWHEX_H

#include "hwoptions.h"
#include "sigclean.h"

#include <cstdio>
#include <string>

struct HwStartSegment {
  bool seen = false;
  uint16_t cs = 0;
  uint16_t ip = 0;
};

extern HwStartSegment hw_startSegment;

// The -O file being written: a new file beside it that takes its name once
// complete, so that a failed run leaves the old output as it was.
struct HwOutput {
  BesideFile file;
  FILE *stream = nullptr;
};

extern HwOutput hw_output;

// Removes an unfinished -O file (the exit routine after a fatal message).
void hw_discardOutput(void);

// Reads one input file (number n from 1) to its end record or the end of
// the file, storing its data with tag 8 + n; closes it.
void hw_readHex(HwInput &in, unsigned n);

// Writes the image as Intel HEX to a stream.
void hw_writeHex(FILE *out);

// Writes the image to the -O file (written beside it and renamed over it
// when complete) or to standard output.
void hw_writeOutput(void);

#endif
