// writernames: the KOR18 names the code writer asks for: register names
// (the FSR pairs by their number, so that templates can write "plusw"
// followed by it) and the prefixes that select a byte of an operand.
#include "alert.h"
#include "msgids.h"

#include "cg_md.h"
#include "cg_node.h"
#include "cg_tree.h"
#include "mach.h"

const char *mach_regName(uint32_t reg) {
  switch (reg) {
    case 1:
      return "wreg";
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
