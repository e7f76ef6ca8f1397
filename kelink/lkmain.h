// lkmain: the linker's run: start-up, the three passes over the inputs and
// the dispatch of records to their handlers.
//
// Every input is read three times.  Pass 0 collects psects, symbols,
// signatures and absolute ranges; pass 1 measures every psect's
// contribution and its end places the psects; pass 2 relocates the code and
// data and writes the linked object (or the binary image) and the symbol
// file.  Each record runs through the handler of its type and pass in the
// dispatch table; row 0 is called at the start of each object module, row
// 24 at the end of each pass.
#ifndef ZV_LKMAIN_H
#define ZV_LKMAIN_H

#include <cstdint>
#include <string>

#include "objfmt.h"

enum : unsigned {
  LINK_PASSES = 3,
  LINK_ROW_START = 0,  // start of an object module
  LINK_ROW_END_OF_PASS = OBJ_RECRANGE,
  LINK_ROWS = OBJ_RECRANGE + 1,
};

using LinkHandler = void (*)();

// The handler of a row and pass; null where nothing is done (the body of
// every record is read before its handler runs).
LinkHandler link_handler(unsigned row, int pass);

// Reads the current object module (an object file, or a selected module of
// a library at the current position of lk_in.in): row 0, then every record
// up to END through the dispatch table.
void link_file(bool symbolsOnly);

// Appends an input file to the input table (its kind from its name).
void link_addInput(const std::string &name);
// Creates the nameless absolute psect (before the first pass).
void link_createAbsolutePsect();
// The three passes over the inputs, each ended by its end-of-pass handler.
void link_passes();

// The whole run; returns the exit status.
int link_main(int argc, char **argv);

// Puts every module of the linker back into its start-up state (tests).
void link_reset();

#endif
