// ohobject: reading the linked object into objhexer's image and tables, and
// the checksum list of -C.
#ifndef OBJHEXER_OHOBJECT_H
#define OBJHEXER_OHOBJECT_H

#include "objfmt.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

// The symbols whose values set the layout of the executable formats.
enum OhSpecial {
  OH_HTEXT,
  OH_HDATA,
  OH_HBSS,
  OH_LDATA,
  OH_HSTACK,
  OH_BSTACK,
  OH_BDATA,
  OH_H_TEXT,
  OH_BBSS,
  OH_LTEXT,
  OH_LBSS,
  OH_BTEXT,
  OH_LARGE_CODE,
  OH_LARGE_DATA,
  OH_IS386,
  OH_ATXSEGADR,
  OH_L_TEXT,
  OH_B_TEXT,
  OH_SPECIAL_COUNT,
};

// Segment types and flags of the segment table.
enum : uint16_t {
  OH_SEG_CODE = 1,
  OH_SEG_DATA = 2,
  OH_SEG_SHORT = 3,  // its part in the file is shorter than its length
  OH_SEGF_CODE = 8,
  OH_SEGF_STACK = 16,
  OH_SEGF_X3 = 0x40,
  OH_SEGF_ALL = 0x8000,
};

struct OhSegment {
  uint32_t length = 0;
  uint32_t load = 0;
  uint32_t link = 0;
  uint16_t selector = 0;
  uint16_t type = 0;
  uint16_t flags = 0;
  std::vector<uint32_t> relocs;  // offsets from the load address
  std::string name;
};

// A kept relocation: the field's address in two halves, and the group code
// of the command-file format.
struct OhReloc {
  uint16_t low = 0;
  uint16_t high = 0;
  uint8_t group = 0;
};

// A symbol that an output format lists (SYM or XSYM entry).
struct OhSymbol {
  uint32_t value = 0;
  uint16_t flags = 0;
  uint16_t selector = 0;
  std::string psect;
  std::string name;
};

// One entry of the checksum list.
struct OhChecksum {
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t dest = 0;
  uint32_t destEnd = 0;
  uint32_t initial = 0;
};

enum : uint32_t {
  OH_MAX_SEGMENTS = 128,
  OH_MAX_RELOCS = 65535,
  OH_SEG_RELOC_GROWTH = 500,
};

struct OhObject {
  ObjByteOrder order;  // of the object: the IDENT record's
  bool haveStart = false;
  uint32_t start = 0;
  uint32_t startSegment = 0;
  uint32_t textAddress = 0;  // of the last TEXT record
  std::unordered_set<std::string> notes;
  std::array<uint32_t, OH_SPECIAL_COUNT> special{};
  std::array<bool, OH_SPECIAL_COUNT> specialDefined{};
  std::vector<OhSegment> segments;
  uint32_t relocCount = 0;
  std::vector<OhReloc> relocs;  // the relocation store
  bool relocSymbolDefined = false;
  uint32_t relocAddress = 0;      // the relocation-table symbol's value
  std::vector<OhSymbol> symbols;  // the symbol store of the formats that list symbols
  uint32_t xsymCount = 0;
  std::vector<OhChecksum> checksums;
  FILE *symbolFile = nullptr;
};

extern OhObject oh_object;

// Reads the checksum list (fatal 427 on a syntax error).
void oh_readChecksumList(FILE *in);
// Parses checksum list text; exposed for tests.
void oh_parseChecksumText(const std::string &text);

// Reads the records of the object until END (fatal 422 to 425 for a broken
// file); stores data in the image and collects what the output needs.
void oh_readObject(FILE *in);

// The steps after END that change the image: the relocation table in the
// image, the checksums, the start address default, the special symbols and
// the segment records.  `fillsImage` is false for the formats that place
// their relocation table elsewhere.
void oh_finishImage(void);

// Computes and stores the checksums of the list (message 940 for each).
void oh_applyChecksums(void);

// The name of a special symbol ("__Htext" ...), and its index (or -1).
const char *oh_specialName(int index);
int oh_specialIndex(const std::string &name);

#endif
