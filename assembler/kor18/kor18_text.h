// kor18_text: the KOR18 program written back as assembly text.
//
// After the parse the whole unit (its psects with their node lists and the
// symbol table) can be written as an assembly file that askor18 reads again
// and assembles to the same object: the -A output.  The same node writer
// serves the listing, which lists the text of each node.
#ifndef ZV_KOR18_TEXT_H
#define ZV_KOR18_TEXT_H

#include <cstdio>
#include <string>

#include "asmexpr.h"

struct AsmNode;
struct AsmSymbol;

// Modes of the node writer.
enum : int {
  K18_TEXT_PLAIN = 0,      // the -A file and the listing
  K18_TEXT_ANNOTATED = 1,  // reference counts of labels added
  K18_TEXT_COMPARE = 2,    // no source positions, no comments, no label extras
};

struct Kor18TextState {
  bool listing = false;            // the text goes to the listing, not to the -A file
  const char *lastFile = nullptr;  // the last "file" line written
  uint64_t lastLine = 0;           // the last "line" line written
};
extern Kor18TextState kor18_text;

// The text of one value, and of one value as a complex expression.
std::string kor18_valueText(const AsmExpr &value);
std::string kor18_complexText(const AsmExpr &value);
// The text of one node: no, one or more lines, each ended by a newline.
std::string kor18_emasm(const AsmNode *node, int mode);
// Writes the whole unit as assembly text to `out`.
void kor18_writeText(FILE *out);

#endif
