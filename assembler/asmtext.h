// asmtext: the program written back as assembly text, as both assemblers
// write it.
//
// After the parse (and the optimiser) the whole unit can be written as an
// assembly file that the assembler reads again and assembles to the same
// object: the -A output.  The same node texts make the listing: each line
// of the listing is a line of this text with the node's address and code
// before it.  This module writes values and expressions, the source
// positions, the symbol section, the header and the order of the file, and
// walks a psect for the listing; each assembler supplies the text of its
// own nodes and psect declarations through its AsmTextTarget.
#ifndef ZV_ASMTEXT_H
#define ZV_ASMTEXT_H

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "asmexpr.h"

struct AsmNode;
struct AsmSymbol;

// Modes of the node writer.
enum : int {
  ASM_TEXT_PLAIN = 0,      // the -A file and the listing
  ASM_TEXT_ANNOTATED = 1,  // reference counts of labels and what is known of banks added
  ASM_TEXT_COMPARE = 2,    // no source positions, no comments, no label extras
};

struct AsmTextState {
  bool listing = false;            // the text goes to the listing, not to the -A file
  const char *lastFile = nullptr;  // the last "file" line written
  uint64_t lastLine = 0;           // the last "line" line written
  // Numbers with -H: the format of a hexadecimal number, and whether the
  // offsets that the expression writer puts in parentheses are in it too.
  const char *hexFormat = "0x%lX";
  bool hexOffsets = false;
};
extern AsmTextState asm_text;

// What an assembler writes in its own way.
struct AsmTextTarget {
  // The text of one node: no, one or more lines, each ended by a newline.
  std::string (*nodeText)(const AsmNode *node, int mode);
  // A psect's declaration line, newline included.
  std::string (*psectDeclaration)(const AsmSymbol *psect);
  // Written after the summary comments of the -A file, or NULL.
  void (*trailer)(FILE *out);
  // The listing holds the whole program: the header lines (processor,
  // psect declarations, DABS lines) and the nodes outside any named psect.
  bool listWhole;
  // The listing: the psect line is listed after an empty line.
  bool listPsectLeadingLine;
  // A label's text begins with its leading comments, as other nodes' do;
  // otherwise they follow its name on its line.
  bool commentsBeforeLabels;
  // The listing: called before the nodes of each psect, or NULL.
  void (*listBeginPsect)(AsmSymbol *psect);
  // The listing: queues the node's code and address for its first line.
  void (*listNode)(AsmNode *node);
  // listNode is called for nodes made while listing was off too (their code
  // is dropped), so that the location counter moves over them.
  bool listUnlistedNodes;
};

// A number in the current format: decimal, or hexadecimal with -H.
std::string asm_numberText(int64_t v);
// The name a symbol reference writes: its own, or "L%d" for a label the
// assembler made without a name.
std::string asm_symbolName(const AsmSymbol *s);
// Whether references to the symbol are written as its value (an EQU).
bool asm_writtenByValue(const AsmSymbol *s);
// The text of one value, and of one value as a complex expression.
std::string asm_valueText(const AsmExpr &value);
std::string asm_complexText(const AsmExpr &value);
// An instruction's operand by its kind (ASM_OPND_...): nothing for none,
// the value for the others; a kind the writer does not know is message 809
// and nothing.
std::string asm_operandText(uint32_t kind, const AsmExpr &value);
// The "file" and "line" lines before a node with a C source position, for
// the -A file; the listing only follows the position.
std::string asm_positionLines(const AsmNode *node);
// The start of a psect's declaration line that both assemblers write alike:
// "\tpsect\t" and the name, ",global" or ",local", then ",note", ",abs",
// ",ovrld" and ",bit" as the flags say.
std::string asm_psectHead(const AsmSymbol *psect);
// ",optim=" and the words of the optimisation bits that are set, joined by
// ":" in the order given; nothing when the psect was given no optim= list.
struct AsmOptimWord {
  uint32_t bit;
  const char *word;
};
std::string asm_optimText(uint32_t bits, std::span<const AsmOptimWord> words);

// A leading comment line without its newline.
std::string asm_commentLine(const std::string &comment);

// Writes the whole unit as assembly text to `out`.
void asm_writeText(FILE *out, const AsmTextTarget &target);
// Lists the header (when the target lists it) and every psect whose node
// list is not empty; the listing (asm_list) is open.
void asm_listProgram(const AsmTextTarget &target);

#endif
