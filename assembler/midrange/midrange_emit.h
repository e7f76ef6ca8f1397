// midrange_emit: sizing and encoding of askor's psects for the baseline
// cores (12-bit words) and the mid-range cores (14-bit words).
//
// Sizing gives every node its position and decides where page-select
// instructions go before or after a jump, a call or a skip that guards one
// (op_flags KM_OP_SELECT_BEFORE and KM_OP_SELECT_AFTER); emission encodes
// each node into instruction words through the field emitter add_reloc,
// which writes a relocation for every field whose value the linker works
// out.  In listing mode emission hands the fields to the listing instead of
// the object file.  The hooks of the configuration-word module place
// configuration words and ID locations in the psects "config" and "idloc".
#ifndef ZV_MIDRANGE_EMIT_H
#define ZV_MIDRANGE_EMIT_H

#include <cstdint>
#include <cstdio>
#include <set>
#include <unordered_map>
#include <vector>

#include "asmemit.h"
#include "asmexpr.h"

struct AsmNode;
struct AsmSymbol;

// What sizing keeps of a psect for the page splitter: its jumps (goto,
// ljmp), returns (return, retlw) and far calls (fcall, lcall) in order, and
// whether it holds code-coverage labels.
struct MidrangePsectFlow {
  std::vector<AsmNode *> gotos;
  std::vector<AsmNode *> returns;
  std::vector<AsmNode *> calls;
  bool coverageLabels = false;
};

struct MidrangeEmitState {
  bool listing = false;  // the node is emitted for the listing, not the object file
  // Free sizing passes before the passes in which sizes may only grow.
  unsigned freePasses = 20;
  AsmLinePosition lines;  // the line entries written last in the psect being emitted
  std::unordered_map<const AsmSymbol *, MidrangePsectFlow> flows;  // by psect, from sizing
  // The psect whose page is known to be selected before each node, as the
  // last sizing found it (none: not known).
  std::unordered_map<const AsmNode *, const AsmSymbol *> pageBefore;
  const AsmNode *node = nullptr;        // the node being emitted
  std::set<const AsmSymbol *> unlined;  // configuration and ID psects: no line entries
};
extern MidrangeEmitState midrange_emit;

// Installs the configuration-word hooks in asm_target.
void midrange_setEmitHooks();

// Sizes a psect: positions, page-select marks, label values, top and start
// bound.  Passes repeat until no position changes; after
// midrange_emit.freePasses passes sizes may only grow, which ends them.
void size_psect(AsmSymbol *psect);

// Emits one node, into the object file or, with `listing`, into the
// listing's code fields; and all nodes of a psect into the object file.
void emobj(AsmNode *node, bool listing);
void emit_psect(AsmSymbol *psect);
// The size-marking empty TEXT record of a psect.
void write_psect_size(AsmSymbol *psect);

// The field emitter: the word `base` with a field of `width` bits (0: one
// address unit without a field) that the resolved operand fills, directly
// or through a relocation.
void add_reloc(uint32_t base, const AsmExpr *operand, unsigned width);

// Helpers the sizer and the emitter share.
// The psect a jump, call or pagesel reaches: that of its operand's value or
// of the label its symbol names; NULL when none is known.
AsmSymbol *midrange_targetPsect(const AsmNode *node);
// Whether a jump or call reaches its target without a page selection.
bool midrange_samePage(const AsmNode *node);
// Words of one page-select sequence: a movlp on the enhanced family, one
// bit operation per page bit otherwise.
uint32_t midrange_pageSelectWords();
// Words of a bank selection.
uint32_t midrange_bankSelectWords();
// Words an FSR offset instruction takes: more than one when -InfiniStack
// splits a constant offset outside -32..31.
uint32_t midrange_fsrWords(const AsmNode *node);

#endif
