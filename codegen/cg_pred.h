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
#include <string_view>

#include "cg_md.h"
#include "md_predicates.h"

struct CgNode;

// The predicate numbers the generic evaluator answers, found by name in the
// predicate list of the build (md_predicates.h), so that each build keeps
// its own numbering.  A name the build's list lacks gets a number beyond
// the list, which no rule of that build can ask.
constexpr uint32_t cg_genericPredicate(std::string_view name, uint32_t absent) {
  uint32_t count = sizeof MD_PREDICATE_NAMES / sizeof MD_PREDICATE_NAMES[0];
  for (uint32_t i = 0; i < count; ++i)
    if (name == MD_PREDICATE_NAMES[i]) return i + 1;
  return PRED_NUMBER + 1 + absent;
}
enum : uint32_t {
  PRED_ISBYTE = cg_genericPredicate("ISBYTE", 0),
  PRED_WORD = cg_genericPredicate("WORD", 1),
  PRED_TRIWORD = cg_genericPredicate("TRIWORD", 2),
  PRED_LONG = cg_genericPredicate("LONG", 3),
  PRED_LLONG = cg_genericPredicate("LLONG", 4),
  PRED_REENT = cg_genericPredicate("REENT", 5),
  PRED_DWORD = cg_genericPredicate("DWORD", 6),
  PRED_INLINE_FUNC = cg_genericPredicate("INLINE_FUNC", 7),
  PRED_DELAY = cg_genericPredicate("DELAY", 8),
  PRED_DELAYWDT = cg_genericPredicate("DELAYWDT", 9),
  PRED_DELAY3 = cg_genericPredicate("DELAY3", 10),
  PRED_QWORD = cg_genericPredicate("QWORD", 11),
  PRED_STACKID = cg_genericPredicate("STACKID", 12),
  PRED_PTR_TO_PTR = cg_genericPredicate("PTR_TO_PTR", 13),
  PRED_OPTIM_3S_OR_REENT = cg_genericPredicate("OPTIM_3S_OR_REENT", 14),
  PRED_OBJ_LESSTHAN_5_BYTES = cg_genericPredicate("OBJ_LESSTHAN_5_BYTES", 15),
  PRED_UNSIGNED = cg_genericPredicate("UNSIGNED", 16),
  PRED_OBJ_3_BYTES_UNSIGN = cg_genericPredicate("OBJ_3_BYTES_UNSIGN", 17),
  PRED_OBJ_GREATERTHAN_4_BYTES = cg_genericPredicate("OBJ_GREATERTHAN_4_BYTES", 18),
  PRED_VOLATILE = cg_genericPredicate("VOLATILE", 19),
  PRED_OBJ_4_BYTES_UNSIGN = cg_genericPredicate("OBJ_4_BYTES_UNSIGN", 20),
  PRED_OBJ_GREATERTHAN_2_BYTES = cg_genericPredicate("OBJ_GREATERTHAN_2_BYTES", 21),
  PRED_OVERLAP = cg_genericPredicate("OVERLAP", 22),
  PRED_OBJ_1_BYTES = cg_genericPredicate("OBJ_1_BYTES", 23),
  PRED_OBJ_2_BYTES = cg_genericPredicate("OBJ_2_BYTES", 24),
  PRED_OBJ_3_BYTES = cg_genericPredicate("OBJ_3_BYTES", 25),
  PRED_OBJ_3_BYTES_SIGN = cg_genericPredicate("OBJ_3_BYTES_SIGN", 26),
  PRED_OBJ_4_BYTES = cg_genericPredicate("OBJ_4_BYTES", 27),
  PRED_OBJ_8_BYTES = cg_genericPredicate("OBJ_8_BYTES", 28),
  PRED_OBJ_8_BYTES_UNSIGN = cg_genericPredicate("OBJ_8_BYTES_UNSIGN", 29),
  PRED_IN_REWRITE = cg_genericPredicate("IN_REWRITE", 30),
  PRED_OBJ_LESSTHAN_256_BYTES = cg_genericPredicate("OBJ_LESSTHAN_256_BYTES", 31),
  PRED_NULLFPTR = cg_genericPredicate("NULLFPTR", 32),
  PRED_IS_BOOL = cg_genericPredicate("IS_BOOL", 33),
  PRED_USE_SWAPF = cg_genericPredicate("USE_SWAPF", 34),
  PRED_NOLOOP = cg_genericPredicate("NOLOOP", 35),
  PRED_ONELOOP = cg_genericPredicate("ONELOOP", 36),
  PRED_TWOLOOP = cg_genericPredicate("TWOLOOP", 37),
  PRED_THREELOOP = cg_genericPredicate("THREELOOP", 38),
  PRED_IS_BOOL_OP = cg_genericPredicate("IS_BOOL_OP", 39),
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
