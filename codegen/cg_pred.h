// cg_pred: the generic predicates of the code selector and the inline
// delays.  cg_evalPredicate answers the predicates that need no knowledge
// of the target (sizes, signedness, a few tree shapes, the delay loop
// classes) and hands every other number to mach_evalPredicate.
// emitInlineDelay writes the code of a call of "__delay", "__delaywdt" or
// "__delay3": straight-line fillers or up to three nested decfsz loops that
// take exactly the requested number of cycles.
#ifndef CG_PRED_H
#define CG_PRED_H

#include <cstdint>

struct CgNode;

// The predicate numbers the generic evaluator answers (the numbering of
// the predicate list of the build).
enum : uint32_t {
  PRED_ISBYTE = 1,
  PRED_WORD = 2,
  PRED_TRIWORD = 3,
  PRED_LONG = 4,
  PRED_LLONG = 5,
  PRED_REENT = 6,
  PRED_DWORD = 14,
  PRED_INLINE_FUNC = 19,
  PRED_DELAY = 22,
  PRED_DELAYWDT = 23,
  PRED_DELAY3 = 24,
  PRED_QWORD = 29,
  PRED_STACKID = 30,
  PRED_PTR_TO_PTR = 31,
  PRED_OPTIM_3S_OR_REENT = 34,
  PRED_OBJ_LESSTHAN_5_BYTES = 35,
  PRED_UNSIGNED = 36,
  PRED_OBJ_3_BYTES_UNSIGN = 39,
  PRED_OBJ_GREATERTHAN_4_BYTES = 40,
  PRED_VOLATILE = 46,
  PRED_OBJ_4_BYTES_UNSIGN = 48,
  PRED_OBJ_GREATERTHAN_2_BYTES = 50,
  PRED_OVERLAP = 66,
  PRED_OBJ_1_BYTES = 106,
  PRED_OBJ_2_BYTES = 109,
  PRED_OBJ_3_BYTES = 118,
  PRED_OBJ_3_BYTES_SIGN = 128,
  PRED_OBJ_4_BYTES = 130,
  PRED_OBJ_8_BYTES = 137,
  PRED_OBJ_8_BYTES_UNSIGN = 140,
  PRED_IN_REWRITE = 159,
  PRED_OBJ_LESSTHAN_256_BYTES = 194,
  PRED_NULLFPTR = 195,
  PRED_IS_BOOL = 204,
  PRED_USE_SWAPF = 209,
  PRED_NOLOOP = 276,
  PRED_ONELOOP = 277,
  PRED_TWOLOOP = 278,
  PRED_THREELOOP = 279,
  PRED_IS_BOOL_OP = 291,
};

bool cg_evalPredicate(CgNode *node, uint32_t number);
bool pred_UNSIGNED(CgNode *node);
bool pred_UNSBYTE(CgNode *node);
bool pred_LLONG(CgNode *node);
bool pred_STACKID(CgNode *node);

// The longest delay the loops can make.
constexpr uint32_t DELAY_MAX_CYCLES = 50463240;

// The cycle count of a delay call: its constant right (else left) operand;
// a non-constant argument is error 1387 and 0.  *isConst (when given) says
// which.
uint64_t delayArgument(CgNode *node, bool *isConst = nullptr);
void emitInlineDelay(CgNode *node, bool targetLabels, bool wdt);

#endif
