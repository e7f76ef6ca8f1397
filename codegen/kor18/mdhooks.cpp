// mdhooks: the small KOR18 hooks of the code writer: operator mnemonics,
// the letter of run-time routine names and the hooks of the inline-delay
// writer.
#include "alert.h"
#include "msgids.h"
#include "zvdebug.h"

#include "cg_emit.h"
#include "cg_md.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "kor18_md.h"
#include "mach.h"

namespace {

constexpr uint64_t ERRATA_NOP_BITS = 0x4001;  // the "4000" and "fetch" errata

bool leftUnsigned(CgNode *node) {
  CgNode *l = node != nullptr && node->t_left != nullptr ? node->t_left : node;
  return l != nullptr && typeArith(l->t_type) == ARITH_UNSIGNED;
}

// One mnemonic per size: sizes 1 to 5, then every other size.
struct MnemonicRow {
  const char *spelling;
  const char *bySize[6];
};

const MnemonicRow mnemonics[] = {
    {"!=", {"c", "c", "c", "c", "c", "c"}},
    {"<", {"c", "c", "c", "c", "c", "c"}},
    {"==", {"s", "s", "s", "s", "s", "s"}},
    {">=", {"s", "s", "s", "s", "s", "s"}},
    {"&", {nullptr, "andwf", "andwf", nullptr, nullptr, nullptr}},
    {"=&", {nullptr, "andwf", "andwf", nullptr, nullptr, nullptr}},
    {"^", {nullptr, "xorwf", "xorwf", nullptr, nullptr, nullptr}},
    {"=^", {"btg", "xorwf", "xorwf", nullptr, nullptr, nullptr}},
    {"=|", {"bsf", "iorwf", "iorwf", nullptr, nullptr, nullptr}},
    {"|", {nullptr, "iorwf", "iorwf", nullptr, nullptr, nullptr}},
    {"+", {"c", "addwfc", "addwfc", "in", "dec", "inc"}},
    {"=+", {"c", "addwfc", "addwfc", "in", "dec", "inc"}},
    {"-", {"s", "subwfb", "subfwb", "dc", "inc", "dec"}},
    {"=-", {"s", "subwfb", "subfwb", "dc", "inc", "dec"}},
    {"++", {"add", "addwfc", "addwfc", "in", "dec", "add"}},
    {"--", {"sub", "subwfb", "sub", "dc", "inc", "sub"}},
};

// The run-time routine letter of each arithmetic class (ARITH_VOID ..
// ARITH_BIT): signed routines are "a", unsigned ones and those of a bit or
// boolean value "l", floating-point ones "f".
const char arithLetters[] = {'\0', 'a', 'l', 'f', 'l'};

}  // namespace

char mach_arithLetter(CgNode *node) {
  if (node == nullptr) return '\0';
  uint8_t a = typeArith(node->t_type);
  DB_ASSERT(a < sizeof arithLetters);
  DB_ASSERT(a != ARITH_BIT || isBoolType(node->t_type));
  return a < sizeof arithLetters ? arithLetters[a] : '\0';
}

const char *mach_opMnemonic(uint32_t op, CgNode *node, uint32_t size) {
  if (op > 75) return nullptr;
  if (op == opFromToken(">>") || op == opFromToken("=>>")) return leftUnsigned(node) ? "c" : "s";
  for (const MnemonicRow &row : mnemonics) {
    if (opFromToken(row.spelling) != op) continue;
    uint32_t column = size >= 1 && size <= 5 ? size - 1 : 5;
    return row.bySize[column];
  }
  return nullptr;
}

void mach_funcLabelHook(CgNode *node) { (void)node; }

uint32_t mach_delayBaseCycle(void) { return 1; }

bool mach_delayNeedsBank(void) {
  CgSymbol *fn = cg_run.curFunc;
  bool reentrant = fn != nullptr && (fn->s_track & TR_REENTRANT);
  return !reentrant && kor18_tempBank() != BANK_ACCESS;
}

bool mach_needsErrataNop(void) { return (kor18_errataMask() & ERRATA_NOP_BITS) != 0; }

void mach_emitErrataNop(void) {
  if (mach_needsErrataNop()) cg_printf("\tdw\t0FFFFh; errata NOP\n");
}
