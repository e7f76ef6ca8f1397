// header: the assembler macros that the KOR18 code relies on, written into
// the header of every assembly file: the value-part macros, the status-bit
// and skip macros, and the push and pop macros of the software stack
// (FSR1 is its pointer: push stores and advances, pop steps back first).
#include "cg_emit.h"
#include "kor18.h"
#include "cg_run.h"
#include "mach.h"

namespace {

// A family of value-part macros: the general one, then one per part.
struct PartMacros {
  const char *name;  // "getbyte"
  const char *mask;  // its value mask
  const char *part;  // "byte"
  uint32_t count;    // parts
  uint32_t bytesPerPart;
};

constexpr PartMacros partMacros[] = {
    {"getbyte", "0xff", "byte", 8, 1},
    {"getword", "0xffff", "word", 4, 2},
    {"gettword", "0xffffff", "tword", 3, 3},
    {"getdword", "0xffffffff", "dword", 2, 4},
};

constexpr const char *fixedMacros[] = {
    "clrc   macro\n\tbcf\tstatus,0\nendm\n",
    "setc   macro\n\tbsf\tstatus,0\nendm\n",
    "clrz   macro\n\tbcf\tstatus,2\nendm\n",
    "setz   macro\n\tbsf\tstatus,2\nendm\n",
    "skipnz macro\n\tbtfsc\tstatus,2\nendm\n",
    "skipz  macro\n\tbtfss\tstatus,2\nendm\n",
    "skipnc macro\n\tbtfsc\tstatus,0\nendm\n",
    "skipc  macro\n\tbtfss\tstatus,0\nendm\n",
    "pushw macro\n\tmovwf postinc1\nendm\n",
    "pushf macro arg1\n\tmovff arg1, postinc1\nendm\n",
    "popw macro\n\tmovf postdec1,f\n\tmovf indf1,w\nendm\n",
    "popf macro arg1\n\tmovf postdec1,f\n\tmovff indf1,arg1\nendm\n",
    "popfc macro arg1\n\tmovff plusw1,arg1\n\tdecfsz fsr1,f\nendm\n",
};

}  // namespace

void emitByteMacros(void) {
  for (const PartMacros &m : partMacros) {
    cg_printf("%s\tmacro\tval,pos\n\t(((val) >> (8 * pos)) and %s)\nendm\n", m.name, m.mask);
    for (uint32_t i = 0; i < m.count; ++i)
      cg_printf("%s%u\tmacro\tval\n\t(%s(val,%u))\nendm\n", m.part, i, m.name, i * m.bytesPerPart);
  }
}

void mach_emitAsmMacros(void) {
  cg_run.modeWord |= cg_target.autostaticMode;
  emitByteMacros();
  for (const char *m : fixedMacros) cg_puts(m);
  cg_puts("\tglobal\t__ramtop\n\tglobal\t__accesstop\n");
}
