// cg_emit: the code writer.  Templates of the chosen rules expand straight
// into assembly text, which goes through one line buffer to the output
// (standard output unless a stream is set); the template interpreter with
// its byte-selection state, the walk that writes a labelled tree, the
// conversion of floating constants to the target formats and the text
// substitution of the rewrite rules.  Nothing is written while
// cg_run.codeOutputOff is set, but labels and temporaries are still counted.
#ifndef CG_EMIT_H
#define CG_EMIT_H

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct bitset;
struct CgEscape;
struct CgNode;

struct CgEmitState {
  FILE *out;                   // the output; null for standard output
  std::string line;            // the line being built
  bool blankSeen;              // the line's first blank was written as a TAB
  const char *pendingComment;  // written as "\t;%s" before the next line end
  uint16_t zero;               // byte selection: the selected unit
  uint16_t base;               // the number of units (0: none selected)
  uint32_t labelCounter;       // the last local label number given
  std::string macro;           // the stored template fragment (Z+)
  CgNode *macroNode;           // the node and level it belongs to
  uint32_t macroLevel;
  std::vector<char> format;  // cg_printf's buffer, grown for long texts
  std::string substitution;  // cg_substituteText's result
  // While an escape runs: the template text after it, and the node and
  // level the template belongs to (an escape may expand part of what
  // follows, such as the operand of the instruction it precedes).
  const char *escapeRest;
  CgNode *escapeNode;
  uint32_t escapeLevel;
};
extern CgEmitState cg_emit;

// The line buffer.
void cg_putc(int c);
void cg_puts(const char *text);
void cg_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void cg_endLine(void);
// Writes the pending comment, if any, into the line.
void cg_flushComment(void);
// Writes text to the output at once, past the line buffer.
void cg_writeDirect(const char *text);
// Writes the value-part macros (getbyte and its family) of the assembly
// header.
void cg_emitByteMacros(void);
// The same with a printf format.
void cg_writeDirectf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void cg_vwriteDirectf(const char *format, va_list args);

// Templates and labelled trees.
void cg_expandTemplate(CgNode *node, const char *text, int32_t level);
// The node and level an escape's selector names from the node and level a
// text belongs to: N, S and "~" the node itself; L the previous level or,
// at level 0, the left operand at its last level; R the right operand at
// its last level; J a path of such steps.  Null when the path leaves the
// tree.
CgNode *cg_escapeNode(CgNode *node, uint32_t level, const CgEscape &e, uint32_t *outLevel);
void cg_emitNode(CgNode *node);
void cg_emitDeferred(CgNode *node);
uint32_t cg_floatToTarget(uint32_t size, bool keepNegZero, double value);
// The text of a rewrite rule with its letters replaced (a shared buffer).
const char *cg_substituteText(CgNode *node, const char *text);
void cg_emitRegName(uint32_t reg, bool useHook);
// Tree-walk callback (context: a bitset **) that gathers what calls may
// destroy.
CgNode *cg_callClobbers(void *set, CgNode *node, bool conditional, bool control, bool valueUsed);

#endif
