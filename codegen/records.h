// records: the handlers of the p-code records that hold declarations,
// expressions, string literals, initialisers and inline assembly, with the
// reading of expression trees, the program-wide label and string numbering
// across inputs and the merging of string literals.  readPcode calls each
// handler after reading the record's keyword; each reads its record through
// getToken and ends by requiring "]".
#ifndef CG_RECORDS_H
#define CG_RECORDS_H

#include <cstdint>
#include <vector>

struct hash_table;
struct vector;
struct CgNode;
struct CgSymbol;
struct PcodeInput;

// One string literal ("[a" record).
struct PcodeString {
  CgSymbol *s_sym;       // the label symbol (symStringLiteral of the label)
  PcodeString *s_basis;  // the string whose storage it shares, or null
  uint8_t *s_bytes;      // its bytes (heap copy)
  uint32_t s_offset;     // offset in the owning string
  uint32_t s_len;        // length
  uint32_t s_label;      // label number, rebased
  uint32_t s_serial;     // 1, 2, 3 ... in reading order
};

// The reading state of expressions, strings and initialisers.
struct CgStringState {
  uint32_t labelBase;     // added to every string label of the current input
  uint32_t highestLabel;  // the highest rebased string label seen
  uint32_t serial;        // last string serial given
  bool inInitialiser;     // an "[i" record is being read
  vector *string_list;    // PcodeString: every string read (after merging: the owners)
  vector *merged_list;    // PcodeString: strings sharing a longer one's storage
  // the initialiser list being converted and the position of its next tree
  vector *initList;
  uint32_t initNext;
};
extern CgStringState cg_strings;

// Declarations ("[v", "[s" and "[u", "[c", "[n"); union is true for "[u".
void declVariable(PcodeInput *in);
void declStruct(PcodeInput *in, bool isUnion);
void declEnum(PcodeInput *in);
void declTagNames(PcodeInput *in);

// One complete tree read in prefix form and built through buildtree; null
// when the input ended inside it.
CgNode *treeRead(PcodeInput *in);
// One node for one token (it may read further tokens); null at the end of
// the input.
CgNode *tokenToNode(const char *token, PcodeInput *in);
// Appends the nodes of one tree, in prefix order, to the vector.
void readExprRecord(PcodeInput *in, vector *nodes);
// String literals ("[a") and initialisers ("[i").
void readStringRecord(PcodeInput *in);
void readInitRecord(PcodeInput *in);
// The end of one input: the string label base becomes the highest label.
void stringsEndInput(void);

// Merges the string literals that are tails of one another, once after all
// inputs are read.
void mergeStrings(void);
// Sorts a list of strings longer first, equal lengths higher serial first.
void sortStrings(vector *strings);
// The bytes of every string literal, merged ones included.
uint32_t stringTotal(void);

// Inline assembly ("[;"): the record read into a tree, or null; and the
// writing of such a tree's text to the assembly output.
CgNode *asmStatement(PcodeInput *in);
void nodeEmitAsm(CgNode *node);
// Counts one reference of a name from inline assembly.
void asmNameRef(const char *name);

// One tree in prefix form read from the input (rewrite-rule texts).
CgNode *treeRead(PcodeInput *in);

#endif
