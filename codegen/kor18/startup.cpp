// startup: the C run-time start-up code in the psect "cinit", from the
// label "start_initialization" to the jump to _main.  The copy loops move
// the initial values of each space from its image psect in program memory
// to its data psect, and the clear loops zero the uninitialised objects of
// a psect, both through the psects' start labels "__p<name>".
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "alert.h"
#include "msgids.h"
#include "vector.h"

#include "cg_data.h"
#include "cg_emit.h"
#include "cg_run.h"
#include "kor18.h"
#include "kor18_md.h"
#include "kor18_storage.h"
#include "cg_varspace.h"
#include "mach.h"

namespace {

constexpr uint32_t KIND_CINIT = 14;

struct StartupState {
  int clearLabel = 0;      // "clear_%d"
  uint32_t copyLabel = 0;  // "copy_data%u"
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

// The register that counts long loops: FSR1 unless it is the software
// stack's pointer, then FSR2.
int countingFsr(void) {
  bool softwareStack = (cg_run.data_stack_model & (STACK_HYBRID | STACK_REENTRANT)) != 0;
  return softwareStack ? 2 : 1;
}

// The spaces ordered for the start-up code: the larger first, equal sizes
// the one made later first.
std::vector<CgVarspace *> sortedSpaces(vector *spaces) {
  std::vector<CgVarspace *> v;
  for (uint32_t i = 0; i < vec_size(spaces); ++i)
    v.push_back(static_cast<CgVarspace *>(vec_elementAt(spaces, i)));
  std::stable_sort(v.begin(), v.end(), [](const CgVarspace *a, const CgVarspace *b) {
    if (a->v_size != b->v_size) return a->v_size > b->v_size;
    return a->v_serial > b->v_serial;
  });
  return v;
}

constexpr int32_t BANK_FARRAM = -4;

}  // namespace

void copyInitData(const char *description, const char *romPsect, const char *dataPsect,
                  uint32_t size) {
  if (size == 0 || !writing()) return;
  enterCinit();
  std::string r = std::string("__p") + romPsect, d = std::string("__p") + dataPsect;
  char text[1024];
  snprintf(text, sizeof text,
           "; Initialize objects allocated to %s (%u bytes)\n\tglobal %s\n"
           "\t; load TBLPTR registers with %s\n\tmovlw\tlow (%s)\n\tmovwf\ttblptrl\n"
           "\tmovlw\thigh(%s)\n\tmovwf\ttblptrh\n\tmovlw\tlow highword(%s)\n\tmovwf\ttblptru\n",
           description, size, r.c_str(), r.c_str(), r.c_str(), r.c_str(), r.c_str());
  put(text);
  if (size < 4) {
    for (uint32_t i = 0; i < size; ++i) {
      snprintf(text, sizeof text, "\ttblrd*+ ;fetch initializer\n\tmovff\ttablat, %s+%u\t\t\n",
               d.c_str(), i);
      put(text);
    }
    return;
  }
  int n = countingFsr();
  uint32_t label = startup.copyLabel++;
  snprintf(text, sizeof text,
           "\tlfsr\t0,%s\n\tlfsr\t%d,%u\n\tcopy_data%u:\n\ttblrd\t*+\n\tmovff\ttablat, postinc0\n"
           "\tmovf\tpostdec%d,w\n\tmovf\tfsr%dl,w\n\tbnz\tcopy_data%u\n",
           d.c_str(), n, size, label, n, n, label);
  put(text);
  if (size > 255) {
    snprintf(text, sizeof text, "\tmovf\tfsr%dh,w\n\tbnz\tcopy_data%u\n", n, label);
    put(text);
  }
}

// The sections of a legacy-compatible section space (null for any other
// space): their psects are named after the sections.
const std::vector<const char *> *sectionsOf(const CgVarspace *vs) {
  return orlo_isSection(vs->v_name) ? orlo_sectionsOfSpace(vs->v_name) : nullptr;
}

void emitInitFromRom(vector *spaces) {
  for (CgVarspace *vs : sortedSpaces(spaces)) {
    uint32_t size = dataInitSize(vs);
    if (size == 0) continue;
    if (vs->v_bank == BANK_FARRAM) {
      alert_msg(msg::ignoring_initialization_of_far_variables);
      continue;
    }
    if (vs->v_idata == nullptr || vs->v_data == nullptr) continue;
    if (const std::vector<const char *> *sections = sectionsOf(vs)) {
      for (const char *name : *sections)
        if (orlo_sectionKind(name) == 'i' && orlo_sectionSize(name) != 0)
          copyInitData(("ORLO Section: " + std::string(name)).c_str(),
                       (std::string(name) + "_i").c_str(), name, orlo_sectionSize(name));
      continue;
    }
    copyInitData(vs->v_name, vs->v_idata->pd_name, vs->v_data->pd_name, size);
  }
}

void mach_clearSpaces(vector *spaces) {
  for (CgVarspace *vs : sortedSpaces(spaces)) {
    uint32_t size = dataClearedSize(vs);
    if (size == 0 || vs->v_bank == BANK_FARRAM || vs->v_bss == nullptr) continue;
    if (const std::vector<const char *> *sections = sectionsOf(vs)) {
      for (const char *name : *sections)
        if (orlo_sectionKind(name) == 'u')
          mach_clearObjects(("ORLO Section: " + std::string(name)).c_str(), name,
                            orlo_sectionBank(name), orlo_sectionSize(name), false);
      continue;
    }
    mach_clearObjects(vs->v_name, vs->v_bss->pd_name, vs->v_bank, size,
                      (vs->v_flags & VS_BIT) != 0);
  }
}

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
  int counter = countingFsr();
  if (bank != -2 && bank != -3 && size < 7) {
    if (bank != -1) {
      snprintf(text, sizeof text, "movlb\t%d\n", bank);
      put(text);
    }
    // The offset within the bank: "&0ffh" (a number takes a radix prefix
    // or a suffix, not both, so "0xffh" would not assemble).
    for (uint32_t k = size; k-- > 0;) {
      snprintf(text, sizeof text, "clrf\t(__p%s%s+%u)&0ffh,%c\n", psectName, s, k,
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
  // The compiler interrupt flags start clear: the main line runs at no
  // interrupt level.
  if (writing()) int_clearAllFlags();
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
