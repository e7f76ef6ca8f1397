// funcmarks: marking a function and its data reentrant (kept on the data
// stack), deciding whether a function can be profiled, the feature summary
// of the feature pass, the trees that load a symbol into a register and
// store it back, and the node queries of call and argument lowering.
#include "cg_funcmarks.h"

#include <cstdio>

#include "alert.h"
#include "chip.h"
#include "hash.h"
#include "msgids.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_emit.h"
#include "cg_funcrec.h"
#include "cg_md.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_regs.h"
#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "mach.h"
#include "pcode.h"

namespace {

// A function of printf feature bits that may be called through a pointer.
constexpr uint64_t PF_INDIRECT_CALL = 0x1000000;

// Only the outermost type is looked at: the qualifier counts when it wraps the whole type, not
// when it sits further down. A null type gives false.
bool isMintvgWrapper(const CgType *t) {
  return t != nullptr && t->t_item == T_QUAL && (t->t_qual & QUAL_MINTVG);
}

// What both marks do first: false for a function that may not be made
// reentrant; otherwise the feature flags are noted.
bool mayMark(CgSymbol *fn) {
  // These refusals come before any flag is noted, so a refused symbol leaves cg_run as it was.
  if (fn == nullptr || (fn->s_track & TR_NOREENT) || (fn->s_flags & SF_ABSARRAY)) return false;
  // Noted before the caller tests its own mark, so it is set even when the function turns out to
  // be marked already.
  cg_run.reentrant = 1;
  if (isMintvgWrapper(fn->s_type) ||
      (fn->s_owner != nullptr && isMintvgWrapper(fn->s_owner->s_type)))
    cg_run.mintvg |= 1;
  return true;
}

// The bits are added to what each symbol has, but the space is overwritten: locals and parameters
// must lie where their function does.
void markAll(vector *symbols, uint64_t bits, CgVarspace *space) {
  for (uint32_t i = 0; i < vec_size(symbols); ++i) {
    CgSymbol *s = static_cast<CgSymbol *>(vec_elementAt(symbols, i));
    s->s_track |= bits;
    s->s_space = space;
  }
}

// One line of the summary, also into the debug trace.
void summaryLine(const char *line) {
  printf("%s\n", line);
  if (ZVDEBUG_TRACING()) ZVDEBUG_TRACE(line);
}

template <typename... Args>
void summary(const char *format, Args... args) {
  // snprintf cuts a line at 255 characters, so a very long symbol name shortens its line instead
  // of overrunning the buffer.
  char line[256];
  snprintf(line, sizeof line, format, args...);
  summaryLine(line);
}

const char *registerName(uint32_t reg) {
  // The range test must come first, since reg indexes the table. A register without a name there
  // gets its name from reg_name.
  if (reg < CG_MAXREG && cg_md.regs != nullptr && cg_md.regs->name[reg] != nullptr)
    return cg_md.regs->name[reg];
  return reg_name(reg);
}

CgNode *assign(CgNode *left, CgNode *right, CgType *type) {
  CgNode *n = nodeNew();
  n->t_op = ASSIGN;
  n->t_left = left;
  n->t_right = right;
  n->t_type = type;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reentrancy

int funcSetStackFlags(CgSymbol *fn, uint64_t bits) {
  fn->s_track |= bits;
  // Only a function in the data space moves to the stack; one placed elsewhere keeps its space.
  // This must precede the two markAll calls, which hand the resulting space on.
  if (fn->s_space == cg_spaces.data) fn->s_space = cg_spaces.stack;
  markAll(fn->s_locals, bits, fn->s_space);
  markAll(fn->s_paramlist, bits, fn->s_space);
  return 1;
}

bool funcMarkReentrant(CgSymbol *fn) {
  // False means refused or already marked, so true tells the caller that something changed;
  // rebuildCallArcs relies on this.
  if (!mayMark(fn) || (fn->s_track & TR_REENTRANT)) return false;
  return funcSetStackFlags(fn, TR_REENTRANT) != 0;
}

bool funcForceReentrant(CgSymbol *fn) {
  // Tests the forced bit, not TR_REENTRANT, so a function that funcMarkReentrant has marked can
  // still be forced. Both bits are set, so a later funcMarkReentrant finds nothing to do.
  if (!mayMark(fn) || (fn->s_track & TR_FORCED_REENT)) return false;
  return funcSetStackFlags(fn, TR_FORCED_REENT | TR_REENTRANT) != 0;
}

// ---------------------------------------------------------------------------
// Profiling

bool funcCheckProfiling(CgSymbol *fn, bool report) {
  // Cleared first, so that each early return leaves the function unprofiled even if an earlier
  // check had allowed it.
  fn->s_flags &= ~SF_PROFILE;
  if (!(cg_run.runtime & RT_FLP)) return false;
  int64_t depth = cg_run.chip != nullptr ? cg_run.chip->c_stackdepth : 0;
  int64_t used = fn->s_calldepth;
  // One level must be left over: depth 8 with 7 used leaves 1 and passes, 8 used leaves 0 and
  // fails. Signed arithmetic lets overuse show as a negative number in the message.
  if (depth - used < 1) {
    if (report) {
      CgDeclPosition position(fn);
      alert_msgOnce(msg::insufficient_h_w_stack_to_profile, symSourceName(fn),
                    static_cast<int>(depth - used), static_cast<int>(used));
    }
    return false;
  }
  fn->s_flags |= SF_PROFILE;
  return true;
}

// ---------------------------------------------------------------------------
// The feature summary

void pfDump(void) {
  vector *entries = hash_values(cg_sym.table);
  for (uint32_t i = 0; i < vec_size(entries); ++i) {
    // An entry may start with an inner symbol, so the loop below follows s_outer to the one at
    // level 0, if there is one.
    CgSymbol *s = static_cast<CgSymbol *>(vec_elementAt(entries, i));
    while (s != nullptr && s->s_level != 0) s = s->s_outer;
    if (s == nullptr || s->s_class != CLASS_VAR || s->s_pfflags == 0 ||
        (s->s_track & TR_UNREFERENCED))
      continue;
    // addCallArc sets SF_INDIRECT. The bit joins existing feature bits only: a symbol with none
    // was skipped above.
    if (s->s_flags & SF_INDIRECT) s->s_pfflags |= PF_INDIRECT_CALL;
    summary("%s\t%lu", s->s_basename, static_cast<unsigned long>(s->s_pfflags));
  }
  vec_destroy(entries);
  summary("any_reent___ %d", cg_run.reentrant ? 1 : 0);
  summary("any_mintvg___ %d", cg_run.mintvg != 0 ? 1 : 0);
  summary("any_indir_calls___ %d", int_getIndirCalls() ? 1 : 0);
  summary("any_duplicates___ %d", cg_run.duplicates ? 1 : 0);
  summary("any_interrupts___ %u", int_getLevelMask());
  summary("any_addrqual___ %X", cg_run.addrqualHighest);
  summary("any_longlongs___ %u", (cg_run.llMode & 2) ? 1u : 0u);
  mach_printFeatures();
}

// ---------------------------------------------------------------------------
// Register trees

CgNode *symLoadTree(CgSymbol *sym, uint32_t reg) {
  // The register already holds the symbol, so no move and no load record is made. The caller gets
  // an EMPTY node instead of null.
  if ((sym->s_track & TR_REGCURRENT) && sym->s_reg == reg) {
    CgNode *empty = nodeNew();
    empty->t_op = EMPTY;
    return empty;
  }
  // With output off only the debug records and the comment are dropped; the assignment is still
  // built and returned.
  if (!cg_run.codeOutputOff) {
    sdb_line();
    sdb_symbol(sym, SDB_LOADED);
    if (cg_run.sourceComments) cg_printf("; %s loaded to %s\n", sym->s_basename, registerName(reg));
  }
  return treeOptimize(assign(nodeNewReg(sym, reg), nodeNewId(sym), sym->s_type));
}

CgNode *symStoreTree(CgSymbol *sym, uint32_t reg) {
  uint32_t line = sdb_reuseLine();
  if (!cg_run.codeOutputOff) {
    sdb_line();
    sdb_symbol(sym, SDB_STORED);
    if (cg_run.sourceComments)
      cg_printf(";%s stored from %s\n", sym->s_basename, registerName(reg));
  }
  CgNode *tree = treeOptimize(assign(nodeNewId(sym), nodeNewReg(sym, reg), sym->s_type));
  // Installed last, so it overrides whatever the calls above did to curLine, and the caller
  // generates the store under this line.
  pcode_reader.curLine = line;
  return tree;
}

// ---------------------------------------------------------------------------
// Node queries

bool nodeIsNonReentrantCall(CgNode *node) {
  // A call without t_funptr also gives false, so false does not prove that the callee is
  // reentrant.
  return node != nullptr && node->t_op == CALL && node->t_funptr != nullptr &&
         !(node->t_funptr->s_track & TR_REENTRANT);
}

bool nodeHoldsBytes(CgNode *node, uint32_t n) {
  while (node != nullptr && node->t_op == SEQ) node = node->t_right;
  if (node == nullptr) return false;
  // These are accepted for any n, before type and size are examined.
  switch (node->t_op) {
    case OP_ANDAND:
    case OP_OROR:
    case OP_HASH:
    case OP_HASHT:
    case CONST:
      return true;
    default:
      break;
  }
  CgType *t = node->t_type;
  // An array is measured by its element, and a qualifier is peeled off only when it directly
  // covers an array. A qualified array of char thus ends at char, while a qualified char stays as
  // it is.
  while (t != nullptr && (t->t_item == T_ARRAY || t->t_item == T_QUAL)) {
    if (t->t_item == T_QUAL && (t->t_sub == nullptr || t->t_sub->t_item != T_ARRAY)) break;
    t = t->t_sub;
  }
  uint32_t s = typeSize(t);
  if (s < n || s == 0 || n == 0) return false;
  if (node->t_op == OP_ADDROF) return true;
  // A call must match exactly: for n = 2 a 4-byte call result is refused, while a 4-byte
  // identifier is accepted.
  if (node->t_op == CALL) return s == n;
  return node->t_op == STAR || node->t_op == BITFIELD || node->t_op == ID;
}

bool nodeIsAreaPart(CgNode *node, CgSymbol *area) {
  if (node == nullptr || node->t_op != ID || area == nullptr) return false;
  CgSymbol *sym = node->t_sym;
  if (sym == area) return true;
  if (!(area->s_flags & SF_AREA) || sym == nullptr || !(sym->s_flags & SF_IN_AREA)) return false;
  // The sign is tested before the cast, which would turn a negative offset into a huge one. In an
  // area of 10 bytes offset 9 belongs and 10 does not.
  return sym->s_offset >= 0 && static_cast<uint32_t>(sym->s_offset) < typeSize(area->s_type);
}
