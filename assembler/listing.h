// listing: the listing file and the listing half of the relocatable
// listing, shared by both assemblers.
//
// Each listing line is a line of assembly text preceded by its line number,
// the address of the node it stands for and the code the node produced.
// Addresses and code values that are still relocatable carry a quote in the
// listing and are written to the relocatable listing as LR_RELOC fields, so
// that the linker can write the final listing with linked values.  A symbol
// table ends the listing.  The target fills the code queue and sets the
// pending address before it hands in a node's text.
#ifndef ZV_LISTING_H
#define ZV_LISTING_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "asmexpr.h"

// One queued code field.
struct AsmListCode {
  uint32_t base = 0;   // the instruction word without its field
  uint32_t value = 0;  // what the listing shows: base plus the field's value
  AsmExpr expr;        // the field's resolved value; a constant when none
  unsigned digits = 4;
  unsigned format = 2;  // LR_RELOC size code: bytes, or 0xC0 plus the width in bits
};

struct AsmListState {
  FILE *out = nullptr;  // the listing; nothing is written while it is NULL
  int width = 132;      // page width W
  int length = 0;       // page length L; 0: no paging
  int pageLines = 0;    // lines on the current page; 0: a header is due
  int page = 0;
  long lineNumber = 0;
  std::string version;    // the assembler's version text
  std::string startTime;  // as ctime writes it, newline included
  // The pending address.
  bool addressPending = false;
  AsmExpr address;
  bool addressReloc = false;
  unsigned addressRelocDigits = 4;  // digits of its LR_RELOC field
  std::vector<AsmListCode> queue;
  // Titles of the page header and of the symbol table's header.
  const char *heading = "Vendrel Tavlo ZV8 Assembler";
  const char *symbolHeading = "Vendrel Technology KOR Macro Assembler";
  unsigned symbolDigits = 4;  // digits of a symbol's value
};
extern AsmListState asm_list;

// Starts a listing on `out`: records the start time and resets the page
// state.  `version` is the assembler's version text.
void list_start(FILE *out, const char *version);
// The address of the node whose text comes next.
void list_setAddress(const AsmExpr &address, bool relocatable);
// Queues a code field for the next listing line.
void list_queueCode(const AsmListCode &code);
// Writes one line of assembly text (with or without its newline).
void list_line(const char *text);
// Writes the symbol table.
void list_symbolTable();
// Text written to the listing and, when one is being written, to the
// relocatable listing.
void list_put(const char *text);

#endif
