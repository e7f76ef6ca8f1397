// header: the assembler macros that the KOR18 code relies on, written into
// the header of every assembly file: the value-part macros
// (cg_emitByteMacros), the status-bit and skip macros, and the push and pop
// macros of the software stack (FSR1 is its pointer: push stores and
// advances, pop steps back first).
#include "cg_emit.h"
#include "kor18.h"
#include "cg_run.h"
#include "mach.h"

namespace {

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

void mach_emitAsmMacros(void) {
  cg_run.modeWord |= cg_target.autostaticMode;
  cg_emitByteMacros();
  for (const char *m : fixedMacros) cg_puts(m);
  cg_puts("\tglobal\t__ramtop\n\tglobal\t__accesstop\n");
}
