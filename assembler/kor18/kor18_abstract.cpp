/*
 * Fits the shared procedural abstraction to this processor and runs it over the code psects. The
 * callbacks installed by kor18_setPaTarget tell the shared code what a node is, whether it may be
 * moved, and how to make the labels, calls, gotos and returns it needs. kor18_abstract rebuilds
 * the label references, sorts the psects into lists that may share code and hands each list to
 * abstract_psect_group, then rebuilds the references because the code has changed.
 */
#include "kor18_abstract.h"

#include <algorithm>
#include <cstring>

#include "asmmain.h"
#include "asmstate.h"
#include "asmtext.h"
#include "kor18_emit.h"
#include "kor18_keywords.h"
#include "kor18_nodes.h"
#include "kor18_optim.h"
#include "kor18_sfr.h"
#include "kor18_text.h"
#include "kor18_tokens.h"
#include "kor18_track.h"
#include "nodes.h"
#include "procabs.h"
#include "symtab.h"

namespace {

// The psect optim list: given, and procedural abstraction in it.
enum : uint32_t { OPTIM_GIVEN = 0x1, OPTIM_PA = 0x10 };

// Psect flags that keep a psect out of abstraction: abs, ovrld, note.
constexpr uint64_t kPsectExcluded = 0x80010c0;

// Nodes that stay where they are: fixed at their source line, under
// ASMOPT off, or not assembled.  (Psects with computed jumps are not
// optimised at all, kor18_optimisable.)
constexpr uint32_t kFixed =
    uint32_t{ASM_OP_HASH} | uint32_t{K18_OP_NOOPT} | uint32_t{ASM_OP_EXCLUDED};

bool isInstruction(const AsmNode *n) { return kor18_format(n->op_type) != K18F_NONE; }

// The nearest instruction before a node (labels passed over), or none.
AsmNode *instructionBefore(AsmNode *n) {
  // Only labels are passed over: any other node that is no instruction ends the search with none.
  for (AsmNode *p = n->prev; p && p->op_type != 0; p = p->prev) {
    if (kor18_isLabel(p)) continue;
    return isInstruction(p) ? p : nullptr;
  }
  return nullptr;
}

bool paIsLabel(const AsmNode *n) { return kor18_isLabel(n); }
bool paIsReturn(const AsmNode *n) { return kor18_isReturn(n); }
bool paIsCall(const AsmNode *n) { return n->op_type == K18_CALL; }
bool paIsSkip(const AsmNode *n) { return kor18_isSkip(n); }

bool paIsBranch(const AsmNode *n) {
  // Calls come back to the next instruction, so they are kept out of the branches even where their
  // format is marked as a transfer.
  if (n->op_type == K18_CALL || n->op_type == K18_RCALL) return false;
  const Kor18FormatInfo &f = kor18_formatInfo(n->op_type);
  return f.fi_transfer || f.fi_skip;
}

bool paEndsFlow(const AsmNode *n) {
  return n->op_type == K18_GOTO || n->op_type == K18_BRA || kor18_isReturn(n);
}

// True where a skip lands, not for the instruction it may skip: in "skip, goto, n" the answer is
// yes for n because the skip stands two instructions back. A label without the global-label mark
// answers yes wherever it stands.
bool paFollowsSkip(AsmNode *n) {
  if (AsmNode *before = instructionBefore(n)) {
    AsmNode *skip = instructionBefore(before);
    if (skip && kor18_isSkip(skip)) return true;
  }
  return kor18_isLabel(n) && n->op_label && !(n->op_label->s_flags & SYM_GLOBAL_LABEL);
}

bool paSameInstruction(AsmNode *a, AsmNode *b) {
  if (a->op_type != b->op_type || a->op_subop != b->op_subop) return false;
  // Gotos match whatever their targets are; the operands are not looked at here.
  if (a->op_type == K18_GOTO) return true;
  // The skips: the same test of the same register.
  if (kor18_isSkip(a)) return kor18_emasm(a, ASM_TEXT_COMPARE) == kor18_emasm(b, ASM_TEXT_COMPARE);
  return false;
}

}  // namespace

bool kor18_paCodePsect(const AsmSymbol *psect) {
  if (!psect || !psect->s_psect) return false;
  const AsmPsect &p = *psect->s_psect;
  // A psect qualifies by its class, "CODE", and by a name that contains "text" but does not begin
  // with "swtext".
  if (!p.p_class || !p.p_class->s_name || strcmp(p.p_class->s_name, "CODE") != 0) return false;
  if (!strstr(psect->s_name, "text") || strncmp(psect->s_name, "swtext", 6) == 0) return false;
  if (psect->s_flags & kPsectExcluded) return false;
  // Without an optim list abstraction is allowed; with one it has to be named. So p_optim 0
  // passes, 0x1 (a list without it) fails and 0x11 passes.
  return !(p.p_optim & OPTIM_GIVEN) || (p.p_optim & OPTIM_PA);
}

namespace {

bool paCandidate(AsmNode *n) {
  if (!asm_settings.optimise || !isInstruction(n)) return false;
  if (n->op_flags & (kFixed | asm_target.volsfrFlags)) return false;
  if (!kor18_paCodePsect(n->op_psect)) return false;
  AsmExpr operand = track_value(n, 1);
  // Moved code runs one call deeper and at another address, so an instruction that touches the top
  // of the stack or the program counter would see other values.
  if (n->op_kind1 == ASM_OPND_FILE && (is_tos(operand) || is_pc(operand))) return false;
  switch (n->op_type) {
    case K18_PUSH:
    case K18_RCALL:
    case K18_CALL:
    case K18_CALLW:
    case K18_NOP:
    case K18_TRAP:
    case K18_TRET:
    case K18_DBOFF:
    case K18_SETCNT:
    case K18_ADDULNK:
    case K18_MOVSF:
    case K18_MOVSFL:
    case K18_MOVSS:
    case K18_PUSHL:
      return false;
    // The plain return shares this token and is told apart by its opcode word; the fast bit is
    // masked off first, so both forms of return pass.
    case K18_RETFIE:
      // return; retfie belongs to the interrupt code.
      if ((n->op_subop & ~K18_FAST_RETURN) != K18_OPC_RETURN) return false;
      break;
    default:
      break;
  }
  // Looks past labels to the next real node. A NOP is itself no candidate, so moving an
  // instruction that stands before a NOP with op_subop 2 would part the two.
  AsmNode *next = n->next;
  while (next && !node_isEnd(next) && kor18_isLabel(next)) next = next->next;
  if (next && !node_isEnd(next) && next->op_type == K18_NOP && next->op_subop == 2) return false;
  return true;
}

// Symbol and node are linked both ways, but the node is not yet in any list; placing it is left to
// the caller.
AsmNode *paNewLabel(const char *name) {
  AsmSymbol *sym = enter_symbol(name, 0);
  sym->s_flags &= ~(SYM_UNDEFINED | SYM_EXTERN);
  sym->s_refs = SYM_REFS_PERMANENT;
  AsmNode *label = new_node();
  label->op_type = K18_IDENT;
  label->op_label = sym;
  sym->s_labelNode = label;
  return label;
}

AsmNode *transferTo(uint32_t kind, uint16_t subop, AsmNode *label) {
  AsmNode *n = new_node();
  n->op_type = kind;
  n->op_subop = subop;
  node_jumpTo(n, label->op_label);
  return n;
}

AsmNode *paMakeGoto(AsmNode *label) { return transferTo(K18_GOTO, K18_GOTO_WORD, label); }
AsmNode *paMakeCall(AsmNode *label) { return transferTo(K18_CALL, K18_OPC_CALL, label); }

AsmNode *paMakeReturn() {
  AsmNode *n = new_node();
  // A return is written with the K18_RETFIE token too; op_subop makes it a return, and paCandidate
  // reads it the same way.
  n->op_type = K18_RETFIE;
  n->op_subop = K18_OPC_RETURN;
  return n;
}

std::string paCompareText(const AsmNode *n) { return kor18_emasm(n, ASM_TEXT_COMPARE); }

bool mintvg(const AsmSymbol *psect) { return (psect->s_psect->p_optim & 0x100) != 0; }

}  // namespace

void kor18_setPaTarget() {
  AsmPaTarget &t = asm_pa.target;
  t.isLabel = paIsLabel;
  t.isReturn = paIsReturn;
  t.isCall = paIsCall;
  t.isBranch = paIsBranch;
  t.endsFlow = paEndsFlow;
  t.isSkip = paIsSkip;
  t.followsSkip = paFollowsSkip;
  t.sameInstruction = paSameInstruction;
  t.candidate = paCandidate;
  t.newLabel = paNewLabel;
  t.makeGoto = paMakeGoto;
  t.makeCall = paMakeCall;
  t.makeReturn = paMakeReturn;
  t.compareText = paCompareText;
  t.sizePsect = size_psect;
  t.callCost = K18_CALL_COST;
  t.jumpCost = K18_JUMP_COST;
  t.threshold = K18_PA_THRESHOLD;
}

void abstract_psect_group(const std::vector<AsmSymbol *> &list) {
  // The same conditions as in kor18_abstract, repeated because this function can be called
  // directly.
  if (!asm_run.optSpace || asm_run.optDebug || asm_run.noPa) return;
  if (kor18_emit.errata & K18_ERRATA_NO_PA) return;
  pa_init();
  // Psects whose names begin with "int" are left out, as are those that kor18_optimisable refuses.
  for (AsmSymbol *psect : list)
    if (strncmp(psect->s_name, "int", 3) != 0 && kor18_optimisable(psect)) pa_add_psect(psect);
  pa_abstract();
}

void kor18_abstract() {
  if (!asm_run.optSpace || asm_run.optDebug || asm_run.noPa) return;
  if (kor18_emit.errata & K18_ERRATA_NO_PA) return;
  // The candidate pointer doubles as the sign that the target has been installed, so this happens
  // once.
  if (!asm_pa.target.candidate) kor18_setPaTarget();
  // Abstraction reads the labels' reference lists: made afresh.
  for (AsmSymbol *s : asm_symtab.psects) free_references(s->s_psect->p_list);
  for (AsmSymbol *s : asm_symtab.psects) build_references(s->s_psect->p_list);
  std::vector<AsmSymbol *> plain;
  // Psects with the mintvg flag are abstracted only among those of the same p_group, and apart
  // from the plain ones. Groups are kept in the order first met: p_group values 2, 1, 2 give a
  // list of two psects for 2, then one for 1.
  std::vector<std::pair<uint32_t, std::vector<AsmSymbol *>>> groups;
  for (AsmSymbol *s : asm_run.codePsects) {
    if (!mintvg(s)) {
      plain.push_back(s);
      continue;
    }
    auto at = std::find_if(groups.begin(), groups.end(),
                           [s](auto &g) { return g.first == s->s_psect->p_group; });
    if (at == groups.end()) {
      groups.push_back({s->s_psect->p_group, {}});
      // push_back may have moved the elements, so the iterator is taken anew.
      at = groups.end() - 1;
    }
    at->second.push_back(s);
  }
  abstract_psect_group(plain);
  for (auto &g : groups) abstract_psect_group(g.second);
  // The calls, gotos and labels abstraction made or removed have left the earlier lists out of
  // date.
  for (AsmSymbol *s : asm_symtab.psects) free_references(s->s_psect->p_list);
  for (AsmSymbol *s : asm_symtab.psects) build_references(s->s_psect->p_list);
}
