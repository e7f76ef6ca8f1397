// kor18_listing: the KOR18 assembler's listing: the text of each node and
// the walk over the psects that hands it to the shared listing writer.
#ifndef ZV_KOR18_LISTING_H
#define ZV_KOR18_LISTING_H

#include <cstdint>

#include "asmexpr.h"

struct AsmNode;

// Whether code emission records code fields for the listing.
bool kor18_listCapturing();
// Records one code field of the node being emitted.
void kor18_listRecord(uint32_t base, uint32_t word, const AsmExpr *operand, unsigned bytes,
                      unsigned width);
// The node whose code fields are recorded next.
void kor18_listNode(const AsmNode *node);
// Starts recording for a listing.
void kor18_listBegin();
// Writes the listing of all psects and its symbol table to the open
// listing (asm_list.out).
void kor18_writeListing(const char *version);

#endif
