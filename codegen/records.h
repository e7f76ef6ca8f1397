// records: the handlers of the p-code records that hold declarations,
// expressions, string literals, initialisers and inline assembly.  readPcode
// calls each after reading the record's keyword; each reads its record
// through getToken and ends by requiring "]".
#ifndef CG_RECORDS_H
#define CG_RECORDS_H

struct vector;
struct CgNode;
struct PcodeInput;

// Declarations ("[v", "[s" and "[u", "[c", "[n"); union is true for "[u".
void declVariable(PcodeInput *in);
void declStruct(PcodeInput *in, bool isUnion);
void declEnum(PcodeInput *in);
void declTagNames(PcodeInput *in);

// Appends the nodes of one tree, in prefix order, to the vector.
void readExprRecord(PcodeInput *in, vector *nodes);
// String literals ("[a") and initialisers ("[i").
void readStringRecord(PcodeInput *in);
void readInitRecord(PcodeInput *in);

// Inline assembly ("[;"): the record read into a tree, or null; and the
// writing of such a tree's text to the assembly output.
CgNode *asmStatement(PcodeInput *in);
void nodeEmitAsm(CgNode *node);

// One tree in prefix form read from the input (rewrite-rule texts).
CgNode *treeRead(PcodeInput *in);

#endif
