// startup: the C run-time start-up code in the psect "cinit", from the
// label "start_initialization" to the jump to _main.  The clear loops zero the
// uninitialised objects of a psect through its start label "__p<name>".
#include <cstdio>

#include "cg_emit.h"
#include "cg_run.h"
#include "kor18_md.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

constexpr uint32_t KIND_CINIT = 14;

struct StartupState {
  int clearLabel = 0;  // "clear_%d"
};
StartupState startup;

bool writing(void) { return !cg_run.codeOutputOff && !cg_run.featurePass; }

void enterCinit(void) {
  mach_enterPsect(kor18_psectOfKind(KIND_CINIT));
  mach_setPsect(nullptr, false);
}

void put(const char *text) {
  if (writing()) cg_writeDirect(text);
}

}  // namespace

void mach_beginInitialization(void) {
  enterCinit();
  put("global start_initialization\nstart_initialization:\n\n"
      "global __initialization\n__initialization:\n");
  if (kor18_errataMask() & ERRATA_NVMREG)
    put("; NVMREG Errata\nif nvmcon\n\tbsf (nvmcon & 0xff),7,c\n\tbcf (nvmcon & "
        "0xff),6,c\nendif\n");
}

void mach_clearObjects(const char *description, const char *psectName, int32_t bank, uint32_t size,
                       bool isBit) {
  if (size == 0 || !writing()) return;
  enterCinit();
  char text[512];
  const char *s = isBit ? "/8" : "";
  snprintf(text, sizeof text, "; Clear objects allocated to %s (%u bytes)\n\tglobal __p%s\n",
           description, size, psectName);
  put(text);
  // The counting register: FSR1 unless it is the software stack's pointer.
  int counter = 1;
  if (bank != -2 && bank != -3 && size < 7) {
    if (bank != -1) {
      snprintf(text, sizeof text, "movlb\t%d\n", bank);
      put(text);
    }
    for (uint32_t k = size; k-- > 0;) {
      snprintf(text, sizeof text, "clrf\t(__p%s%s+%u)&0xffh,%c\n", psectName, s, k,
               bank == -1 ? 'c' : 'b');
      put(text);
    }
  } else if (size < 255) {
    snprintf(text, sizeof text,
             "lfsr\t0,__p%s%s\nmovlw\t%u\nclear_%d:\nclrf\tpostinc0,c\ndecf\twreg\nbnz\tclear_%d\n",
             psectName, s, size, startup.clearLabel, startup.clearLabel);
    put(text);
    ++startup.clearLabel;
  } else {
    snprintf(text, sizeof text,
             "lfsr\t0,__p%s%s\nlfsr\t%d,%u\nclear_%d:\nclrf\tpostinc0,c\nmovf\tpostdec%d,w\n"
             "movf\tfsr%dl,w\nbnz\tclear_%d\nmovf\tfsr%dh,w\nbnz\tclear_%d\n",
             psectName, s, counter, size, startup.clearLabel, counter, counter, startup.clearLabel,
             counter, startup.clearLabel);
    put(text);
    ++startup.clearLabel;
  }
}

void mach_endInitialization(void) {
  put("psect cinit,class=CODE,delta=1\n"
      "global end_of_initialization,__end_of__initialization\n\n"
      ";End of C runtime variable initialization code\n\n"
      "end_of_initialization:\n__end_of__initialization:\n");
  if (!cg_run.mintvg) {
    uint32_t bytes = mach_activeTblptrBytes();
    if (bytes == 1)
      put("\tGLOBAL\t__Lsmallconst\n\tmovlw\tlow highword(__Lsmallconst)\n\tmovwf\ttblptru\n"
          "\tmovlw\thigh(__Lsmallconst)\n\tmovwf\ttblptrh\n");
    else if (bytes == 2)
      put("\tGLOBAL\t__Lmediumconst\n\tmovlw\tlow highword(__Lmediumconst)\n\tmovwf\ttblptru\n");
  }
  put("movlb 0\ngoto _main\t;jump to C main() function\n");
}
