// Stand-ins for the target hooks of code selection and emission, shaped
// after the KOR18 target: register names, byte prefixes, the size letters
// of run-time routines, push and pop (never possible), mask bytes, frames,
// the inline-delay hooks, and the few template escapes the selector's
// tests use (3, 4 and 18 of the delay code, 70 and 71 for the delays);
// every other escape is message 679.  The answers a test wants are set in
// standin_target.  Over the KOR18 machine description the back end's own
// selection hooks are used: only the frame offsets, the arithmetic letter
// and the psect switch stand in there (ZV_CG_SELECTION_STANDINS unset).
#include <cstdint>

#include "alert.h"
#include "msgids.h"

#include "cg_emit.h"
#include "cg_md.h"
#include "cg_node.h"
#include "cg_pred.h"
#include "cg_run.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "mach.h"
#include "standins.h"

StandinTarget standin_target;

#ifdef ZV_CG_SELECTION_STANDINS
bool mach_evalPredicate(uint32_t predicate, CgNode *node) {
  ++standin_log.targetPredicates;
  return standin_target.predicate ? standin_target.predicate(predicate, node) : false;
}

uint32_t mach_templateEscape(CgNode *node, uint32_t escape, uint32_t zero, uint32_t level) {
  (void)level;
  switch (escape) {
    case 3:
      // the parameter bank is selected once when it is a numbered bank
      if (standin_target.delayNeedsBank && !standin_target.bankKnown) cg_printf("\tmovlb\t1\n");
      standin_target.bankKnown = true;
      break;
    case 4:
      cg_printf("&0ffh");
      break;
    case 18:
      cg_printf("%s", standin_target.levelPrefix);
      break;
    case 70:
    case 71:
      emitInlineDelay(node, true, escape == 71);
      break;
    default:
      alert_msg(msg::unknown_extraspecial, escape);
      break;
  }
  return zero;
}

#endif

char mach_arithLetter(CgNode *node) {
  uint8_t a = node != nullptr ? typeArith(node->t_type) : 0;
  return a == ARITH_UNSIGNED ? 'u' : a == ARITH_FLOAT ? 'f' : 'i';
}

#ifdef ZV_CG_SELECTION_STANDINS
const char *mach_regName(uint32_t reg) {
  switch (reg) {
    case 57:
      return "0";
    case 58:
    case 59:
      return "1";
    case 60:
      return "2";
    default:
      return reg < CG_MAXREG && cg_md.regs->name[reg] != nullptr ? cg_md.regs->name[reg] : "";
  }
}

const char *mach_bytePrefix(CgNode *node, uint32_t byteIndex, uint32_t size) {
  (void)node;
  static const char *const prefixes[] = {"low(", "high(", "low highword(", "high highword("};
  if (size == 1) return "(";
  if (size == 2 && byteIndex < 2) return prefixes[byteIndex];
  if ((size == 3 || size == 4) && byteIndex < 4) return prefixes[byteIndex];
  return "";
}

const char *mach_opMnemonic(uint32_t op, CgNode *node, uint32_t size) {
  (void)op;
  (void)node;
  (void)size;
  return nullptr;
}

char putwsize(uint32_t size, const char *what) {
  (void)what;
  switch (size) {
    case 0:
      return 'v';
    case 1:
      return 'b';
    case 2:
      return 'w';
    case 3:
      return 't';
    case 4:
      return 'l';
    case 8:
      return 'o';
    default:
      alert_msg(msg::bad_putwsize);
      return '\0';
  }
}

void mach_pushReg(uint32_t reg) {
  standin_log.pushes.push_back(reg);
  alert_msg(msg::bad_pushreg, "?");
}

void mach_popReg(uint32_t reg) {
  standin_log.pops.push_back(reg);
  alert_msg(msg::bad_popreg, "?");
}

uint32_t mach_maskByteIndex(CgNode *constant) {
  uint64_t v = static_cast<uint64_t>(constant->t_val) & sizeMask(nodeSize(constant));
  for (uint64_t m : {v, ~v & sizeMask(nodeSize(constant))})
    if (m != 0 && (m & (m - 1)) == 0) return static_cast<uint32_t>(__builtin_ctzll(m) / 8);
  return 0;
}

#endif

int32_t mach_frameBaseOffset(CgSymbol *sym) {
  (void)sym;
  return 0;
}

int32_t mach_checkFrameOffset(int32_t offset, bool fatal) {
  (void)fatal;
  return offset + 128;
}

#ifdef ZV_CG_SELECTION_STANDINS
void mach_forgetState(void) { standin_target.bankKnown = false; }

uint32_t mach_delayBaseCycle(void) { return standin_target.delayBaseCycle; }

bool mach_delayNeedsBank(void) { return standin_target.delayNeedsBank; }

bool mach_needsErrataNop(void) { return standin_target.errataNop; }

void mach_emitErrataNop(void) {
  if (standin_target.errataNop) cg_printf("\tdw\t0FFFFh; errata NOP\n");
}

#endif

void mach_setPsect(const void *ignored, bool force) {
  (void)ignored;
  (void)force;
  cg_run.psectChangePending = 0;
}

#ifdef ZV_CG_SELECTION_STANDINS
void mach_funcLabelHook(CgNode *node) { (void)node; }
#endif
