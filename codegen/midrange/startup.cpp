// startup: the C run-time start-up code of the mid-range build in the
// psect "cinit", from "start_initialization" to the jump to _main, and the
// module trailer.  The mid-range core (KOR14) clears the objects without
// initial values and copies the initial values of the others from their
// "retlw" tables in program memory: byte by byte, or, when that costs more
// code than it saves, through one shared loop routine that each space
// calls.  The trailer defines ___latbits (the bits of a code page number),
// the btemp work area at the top of COMMON with its wider aliases, and
// ends the module.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chipinfo.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_data.h"
#include "cg_emit.h"
#include "cg_run.h"
#include "cg_state.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "mach.h"
#include "midrange.h"

namespace {

void put(const char *text) {
  if (mr_writing()) cg_writeDirect(text);
}

void putLine(const char *text) {
  put(text);
  put("\n");
}

void putf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void putf(const char *format, ...) {
  if (!mr_writing()) return;
  va_list ap;
  va_start(ap, format);
  cg_vwriteDirectf(format, ap);
  va_end(ap);
}

std::vector<CgVarspace *> spacesOf(vector *spaces) {
  std::vector<CgVarspace *> v;
  for (uint32_t i = 0; i < vec_size(spaces); ++i)
    v.push_back(static_cast<CgVarspace *>(vec_elementAt(spaces, i)));
  return v;
}

bool isCommon(const CgVarspace *vs) {
  return vs->v_name != nullptr &&
         (strncmp(vs->v_name, "COMMON", 6) == 0 || strncmp(vs->v_name, "BITCOMMON", 9) == 0);
}

bool emitted(const CgPsect *p) {
  return p != nullptr && midrange.psects.declared.count(p->pd_name) != 0;
}

// The bits of a code page number.
uint32_t pageBits(void) {
  const chip_info *ci = cg_run.chip;
  uint64_t words = ci != nullptr ? ci->c_romsize : 0;
  if (words == 0) return 0;
  return mach_bitCount(static_cast<uint32_t>((words - 1) >> (mr_isBaseline() ? 9 : 11)));
}

// The start-up code runs with bank 0 selected.
void noteStartupBank(void) {
  MidrangeState &m = midrange;
  if (m.initStateSet) return;
  m.initStateSet = true;
  state_forget(~uint64_t{0xff000});
  state_setKnown(MR_STATE_RP0 | MR_STATE_RP1 | m.bankSelMask, 0);
}

// IRP for indirect access of a space (the mid-range loops).
void selectIrpFor(uint32_t address) { kor14_selectIrp(address >= 256 ? 2 : 0); }

void selectSpaceBank(const CgVarspace *vs, uint32_t address, const char *psect) {
  if (isCommon(vs)) return;
  if (vs->v_flags & VS_SECTION) {
    putf("\tbanksel\t__p%s\n", psect);
    return;
  }
  mr_selectBank(static_cast<int32_t>(address / mr_bankSize()));
}

// The clearing of the mid-range core.
void clearKor14(vector *spaces) {
  MidrangeState &m = midrange;
  uint32_t pb = pageBits();
  bool loop = false;
  uint32_t total = 0;
  for (CgVarspace *vs : spacesOf(spaces)) {
    uint32_t n = dataClearedSize(vs);
    if (n == 0) continue;
    if (n > 2 * pb + 11) {
      loop = true;
      break;
    }
    if (n > 2 * pb + 3) total += n - (2 * pb + 3);
  }
  if (!loop) loop = total >= 9;
  uint32_t k = m.clearRoutineCount;
  if (loop)
    putf(
        "psect clrtext,class=CODE,delta=2\nglobal clear_ram%u\n;\tCalled with FSR containing the "
        "base address, and\n;\tW with the last address+1\nclear_ram%u:\n\tclrwdt\t\t\t;clear the "
        "watchdog before getting into this loop\nclrloop%u:\n\tclrf\tindf\t\t;clear RAM location "
        "pointed to by FSR\n\tincf\tfsr,f\t\t;increment pointer\n\txorwf\tfsr,w\t\t;XOR with final "
        "address\n\tbtfsc\tstatus,2\t;have we reached the end yet?\n\tretlw\t0\t\t;all done for "
        "this memory range, return\n\txorwf\tfsr,w\t\t;XOR again to restore value\n\tgoto\t"
        "clrloop%u\t\t;do the next byte\n\n",
        k, k, k, k);
  for (CgVarspace *vs : spacesOf(spaces)) {
    uint32_t n = dataClearedSize(vs);
    if (n == 0 || vs->v_bss == nullptr || vs->v_space == 3 || !emitted(vs->v_bss)) continue;
    const char *psect = vs->v_bss->pd_name;
    const char *s = (vs->v_flags & VS_BIT) ? "/8" : "";
    putf("; Clear objects allocated to %s\n", vs->v_name);
    putLine("psect cinit,class=CODE,delta=2,merge=1");
    if (loop && !isCommon(vs) && n > 2 * pb + 3) {
      selectIrpFor(vs->v_start);
      putf(
          "\tmovlw\tlow(__p%s%s)\n\tmovwf\tfsr\n\tmovlw\tlow((__p%s%s)+0%Xh)\n\tfcall\tclear_ram%"
          "u\n",
          psect, s, psect, s, n, k);
      continue;
    }
    selectSpaceBank(vs, vs->v_start, psect);
    for (uint32_t i = 0; i < n; ++i) putf("\tclrf\t((__p%s%s)+%u)&07Fh\n", psect, s, i);
  }
  ++m.clearRoutineCount;
}

// The copying of initial values on the mid-range core.
void copyKor14(vector *spaces) {
  MidrangeState &m = midrange;
  uint32_t pb = pageBits();
  uint32_t perByte = cg_run.optLevel > 1 ? 1 : 2 * pb + 1;
  uint32_t t = 2 * pb + 8, l = 2 * pb + 14;
  bool loop = false;
  uint32_t total = 0;
  for (CgVarspace *vs : spacesOf(spaces)) {
    uint32_t c = dataInitSize(vs) * perByte;
    if (c == 0) continue;
    if (c > t + l) {
      loop = true;
      break;
    }
    if (c > t) total += c - t;
  }
  if (!loop) loop = total > l;
  uint32_t k = m.copyRoutineCount;
  if (loop) {
    m.btempReserved = true;
    putLine("global btemp");
    putf(
        "psect inittext,class=CODE,delta=2\nglobal init_fetch%u,btemp\n;\tCalled with low address "
        "in FSR and high address in W\ninit_fetch%u:\n\tmovf btemp,w\n\tmovwf pclath\n\tmovf "
        "btemp+1,w\n\tmovwf pc\n",
        k, k);
    putf(
        "global init_ram%u\n;Called with:\n;\thigh address of idata address in btemp \n;\tlow "
        "address of idata address in btemp+1 \n;\tlow address of data in FSR\n;\thigh address + 1 "
        "of data in btemp-1\ninit_ram%u:\n\tfcall init_fetch%u\n\tmovwf indf,f\n\tincf fsr,f\n\t"
        "movf fsr,w\n\txorwf btemp-1,w\n\tbtfsc status,2\n\tretlw 0\n\tincf btemp+1,f\n\tbtfsc "
        "status,2\n\tincf btemp,f\n\tgoto init_ram%u\n",
        k, k, k, k);
  }
  std::vector<CgVarspace *> order = spacesOf(spaces);
  std::stable_sort(order.begin(), order.end(), [](const CgVarspace *a, const CgVarspace *b) {
    if (a->v_bank != b->v_bank) return a->v_bank > b->v_bank;
    return a->v_serial < b->v_serial;
  });
  for (CgVarspace *vs : order) {
    uint32_t n = dataInitSize(vs);
    if (n == 0 || (vs->v_quals & MR_QUAL_EEPROM) || !emitted(vs->v_data) || !emitted(vs->v_idata))
      continue;
    const char *data = vs->v_data->pd_name, *idata = vs->v_idata->pd_name;
    uint32_t first = vs->v_start + dataClearedSize(vs);
    putf("; Initialize objects allocated to %s\n", vs->v_name);
    if (loop && !isCommon(vs) && n * perByte > t) {
      putf("psect cinit,class=CODE,delta=2,merge=1\nglobal init_ram%u, __p%s\n", k, idata);
      selectIrpFor(first);
      putf(
          "\tmovlw low(__p%s+%d)\n\tmovwf btemp-1,f\n\tmovlw high(__p%s)\n\tmovwf btemp,f\n\tmovlw "
          "low(__p%s)\n\tmovwf btemp+1,f\n\tmovlw low(__p%s)\n\tmovwf fsr,f\n\tfcall init_ram%u\n",
          data, static_cast<int>(n), idata, idata, data, k);
      continue;
    }
    putf("\tglobal __p%s\npsect cinit,class=CODE,delta=2,merge=1\n", idata);
    selectSpaceBank(vs, first, data);
    for (uint32_t i = 0; i < n; ++i)
      putf("\tfcall\t__p%s+%d\t\t;fetch initializer\n\tmovwf\t__p%s+%d&07fh\t\t\n", idata,
           static_cast<int>(i), data, static_cast<int>(i));
  }
  ++m.copyRoutineCount;
}

// The btemp work area and the names of its wider parts.
void writeBtemp(void) {
  MidrangeState &m = midrange;
  if (!m.btempReserved || cg_run.codeOutputOff) return;
  uint32_t s = m.btempSize;
  cg_printf("\tglobal\tbtemp\n");
  cg_printf("\tbtemp set 0%0Xh\n", m.btempBase);
  cg_printf("\n\tDABS\t1,%u,%u\t;%s\n", m.btempBase, s, "btemp");
  auto alias = [](const char *prefix, uint32_t u, uint32_t offset) {
    cg_printf("\tglobal\t%stemp%u\n", prefix, u);
    cg_printf("\t%stemp%u set btemp+%u\n", prefix, u, offset);
  };
  if (s >= 2)
    for (uint32_t u = 0; u < s / 2; ++u) alias("w", u, 2 * u);
  if (s > 2)
    for (uint32_t u = 0; u < s / 3; ++u) alias("t", u, 3 * u);
  if (s > 3)
    for (uint32_t u = 0; u < std::min(s / 4, 3u); ++u) alias("l", u, 4 * u);
  if (s > 5) alias("l", 3, 2);
}

}  // namespace

void mach_beginInitialization(void) {
  putLine(mr_isBaseline() ? "psect cinit,class=ENTRY,delta=2\nglobal start_initialization\n"
                            "start_initialization:\n"
                          : "psect cinit,class=CODE,delta=2\nglobal start_initialization\n"
                            "start_initialization:\n");
  putLine("global __initialization\n__initialization:");
}

void emitInitFromRom(vector *spaces) {
  noteStartupBank();
  if (mr_core() == MrCore::KOR14) copyKor14(spaces);
}

void mach_clearSpaces(vector *spaces) {
  noteStartupBank();
  if (mr_core() == MrCore::KOR14) clearKor14(spaces);
}

void mach_endInitialization(void) {
  putLine(mr_isBaseline() ? "psect cinit,class=ENTRY,delta=2,merge=1"
                          : "psect cinit,class=CODE,delta=2,merge=1");
  put("global end_of_initialization,__end_of__initialization\n");
  putLine(
      ";End of C runtime variable initialization code\n\nend_of_initialization:\n"
      "__end_of__initialization:");
  switch (mr_core()) {
    case MrCore::KOR12:
      putLine("clrf fsr");
      break;
    case MrCore::KOR14:
      putLine("clrf status");
      break;
    default:
      putLine("movlb 0");
      break;
  }
  putLine("ljmp _main\t;jump to C main() function");
}

namespace {

// The string table: the routine through which a two-byte pointer (low byte
// in FSR, high byte in btemp+1) reads a byte and moves on to the next.  A
// high byte with bit 7 set addresses program memory, where the byte is a
// "retlw" entry that the jump through PCLATH reaches; otherwise it
// addresses RAM, bit 0 choosing the pair of banks by IRP.
void writeStringTable(void) {
  MidrangeState &m = midrange;
  if (!m.stringTableUsed || mr_core() != MrCore::KOR14) return;
  m.btempReserved = true;
  mach_enterPsect(mr_psectOfKind(MR_PSECT_STRINGS));
  mach_setPsect(nullptr, true);
  cg_printf(
      "stringtab:\n\tglobal    __stringtab\n__stringtab:\n;\tString table - string pointers are 2 "
      "bytes each\n");
  cg_printf("\tbtfsc\t(btemp+1),7\n\tljmp\tstringcode\n");
  cg_printf(
      "\tbcf\tstatus,7\n\tbtfsc\t(btemp+1),0\n\tbsf\tstatus,7\n\tmovf\tindf,w\n\tincf "
      "fsr\nskipnz\nincf btemp+1\n");
  cg_printf("\treturn\n");
  cg_printf("stringcode:\n\tmovf btemp+1,w\nandlw 7Fh\nmovwf\tpclath\n\tmovf\tfsr,w\n");
  cg_printf("incf fsr\nskipnz\nincf btemp+1\n\tmovwf pc\n");
  cg_printf("\tglobal __stringbase\n__stringbase:\n");
  cg_printf("\tglobal    __end_of__stringtab\n__end_of__stringtab:\n");
}

// The function table: "fcall fptable" with a slot's distance from fpbase
// in W jumps to the slot, whose long jump reaches the function; slot 0 is
// the null pointer's, a jump to itself.
void writeFunctionTable(void) {
  MidrangeState &m = midrange;
  if (m.fpFunctions.empty()) return;
  cg_printf("\tglobal\tfptotal\nfptotal equ %u\n", static_cast<unsigned>(m.fpFunctions.size()));
  mach_enterPsect(mr_psectOfKind(MR_PSECT_FUNCTAB));
  mach_setPsect(nullptr, true);
  cg_printf("\tglobal\tfptable,__fptable\n__fptable:\nfptable:\n");
  if (mr_isEnhanced()) {
    cg_printf("\tmovlp high(fptable)\n");
  } else if (!mr_isBaseline()) {
    m.btempReserved = true;
    cg_printf(
        "\tmovwf (btemp+1)&07Fh\n\tmovlw high(fptable)\n\tmovwf pclath\n\tmovf (btemp+1)&07Fh,w\n");
  }
  cg_printf("\taddwf pc\n\tglobal\tfpbase\nfpbase:\n");
  cg_printf("\tgoto fpbase\t; Call via a null pointer and you will get stuck here.\n");
  for (CgSymbol *fn : m.fpFunctions) {
    const char *name = symName(fn);
    if (fn->s_track & TR_UNREFERENCED)
      cg_printf("fp_%s equ 0\n", name);
    else
      cg_printf("fp_%s:\n\tljmp\t%s\n", name, name);
  }
  cg_printf("\tglobal __end_of__fptable\n\t__end_of__fptable:\n");
  cg_printf(
      "\tglobal __size_of__fptable\n\t__size_of__fptable\tequ\t__end_of__fptable-__fptable\n");
}

}  // namespace

void mr_joinFptable(CgSymbol *fn) {
  if (fn == nullptr || mr_isEnhanced() || cg_run.codeOutputOff) return;
  std::vector<CgSymbol *> &list = midrange.fpFunctions;
  if (std::find(list.begin(), list.end(), fn) == list.end()) list.push_back(fn);
}

void mach_writeTrailer(void) {
  if (!mr_writing()) return;
  MidrangeState &m = midrange;
  if (m.voltrixGiven) {
    putLine("global\t___IT");
    putf("___IT\tequ\t%d\n", m.voltrixValue);
  }
  putf("global\t___latbits\n___latbits\tequ\t%u\n", pageBits());
  writeFunctionTable();
  writeStringTable();
  writeBtemp();
  if (cg_run.runtime & RT_FLP) {
    static const char *const names[] = {"___DCByte", "___DCDelay", "___flp_WREG_temp",
                                        "___flp_GIE_temp"};
    for (uint32_t i = 0; i < 4; ++i)
      cg_printf("\tDABS\t1,%u,1,%s\n", m.btempBase - 1 - i, names[i]);
  }
  cg_printf("\tend\n");
}

void mach_finish(void) {
  if (cg_run.featurePass) return;
  mach_writeTrailer();
}
