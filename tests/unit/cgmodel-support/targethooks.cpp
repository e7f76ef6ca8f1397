// Stand-ins for the target hooks of code selection and emission, shaped
// after the KOR18 target: push and pop (never possible), the inline-delay
// hooks, the arithmetic letter, and the few template
// escapes the selector's tests use (3, 4 and 18 of the delay code, 70 and
// 71 for the delays); every other escape is message 679.  The answers a
// test wants are set in standin_target.  Over the KOR18 machine
// description the back end's own selection hooks are used: only the
// psect switch stands in there (ZV_CG_SELECTION_STANDINS
// unset).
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

char mach_arithLetter(CgNode *node) {
  uint8_t a = node != nullptr ? typeArith(node->t_type) : 0;
  return a == ARITH_UNSIGNED ? 'u' : a == ARITH_FLOAT ? 'f' : 'i';
}

const char *mach_opMnemonic(uint32_t op, CgNode *node, uint32_t size) {
  (void)op;
  (void)node;
  (void)size;
  return nullptr;
}

void mach_pushReg(uint32_t reg) {
  standin_log.pushes.push_back(reg);
  alert_msg(msg::bad_pushreg, "?");
}

void mach_popReg(uint32_t reg) {
  standin_log.pops.push_back(reg);
  alert_msg(msg::bad_popreg, "?");
}

void mach_forgetState(void) { standin_target.bankKnown = false; }

uint32_t mach_delayBaseCycle(void) { return standin_target.delayBaseCycle; }

bool mach_delayNeedsBank(void) { return standin_target.delayNeedsBank; }

bool mach_needsErrataNop(void) { return standin_target.errataNop; }

void mach_emitErrataNop(void) {
  if (standin_target.errataNop) cg_printf("\tdw\t0FFFFh; errata NOP\n");
}

#endif

#ifdef ZV_CG_SELECTION_STANDINS
void mach_funcLabelHook(CgNode *node) { (void)node; }
// The test rules select no banked operand: nothing is known of banks.
void bank_forgetTail(void) {}
void bank_forget(void) {}
void bank_setFuncDefault(CgSymbol *fn, int32_t bank) {
  (void)fn;
  (void)bank;
}
void mach_forgetAll(CgNode *asmTree) { (void)asmTree; }
// The selector's tests place no absolute ranges: no bank is known.
int32_t bank_ofRange(uint32_t address, uint32_t size) {
  (void)address;
  (void)size;
  return -3;
}
#endif
