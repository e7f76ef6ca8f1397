// psects: the mid-range target's psect descriptors and the psect writer,
// with the data directives that go into the psects: labels, storage of
// objects (reserved in RAM, "retlw" entries in program memory), absolute
// objects, floating-point constants and the bytes of string literals.
//
// A placement makes a descriptor current (mach_selectPsect,
// mach_enterPsect); the directive goes out when the next line does
// (mach_setPsect).  A psect name seen for the first time is declared in
// full, with its flags text and its global start label "__p<name>"; later
// switches name the psect alone.  Every function starts a new "text%u"
// psect: the counter advances after each function exit.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "alert.h"
#include "chipinfo.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"

#include "cg_emit.h"
#include "cg_globals.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "mach.h"
#include "midrange.h"

namespace {

constexpr uint32_t KIND_MASK = 0xFFF;

const CgPsectRow psectRows[] = {
    {1, "text%u", "local,class=CODE,delta=2,merge=1"},
    {2, "text%u", "local,class=CODE,delta=2,merge=1,inline"},
    {3, "text%u", "local,class=CODE,delta=2,merge=1,inline,keep"},
    {4, "maintext", "global,class=CODE,delta=2,split=1"},
    {5, "maintext", "global,class=CODE,delta=2,merge=1,split=1"},
    {6, "abstext", "local,class=CODE,delta=2"},
    {7, "strings", "class=STRING,delta=2,noexec"},
    {8, "intentry", "class=CODE,delta=2"},
    {9, "intentry", "class=ENTRY,delta=2"},
    {10, "swtext%u", "local,class=CONST,delta=2"},
    {11, "jmp_tab", "class=ENTRY,delta=2"},
    {12, "jmp_tab", "class=ENTRY,delta=2"},
    {13, "strings", "class=STRING,delta=2,noexec"},
    {14, "absconst", "local,class=CODE,delta=2,noexec"},
    {15, "secconst", "global,class=CODE,delta=2,noexec"},
    {16, "functab", "class=ENTRY,delta=2"},
    {17, "stringtext", "class=STRCODE,delta=2,reloc=256,noexec"},
    {18, "stringtext%u", "class=ENTRY,delta=2,noexec"},
    {19, "stringtext%u", "class=STRCODE,delta=2,noexec"},
    {20, "absconst", "local,class=STRCODE,delta=2,noexec"},
    {21, "codecov_info_hdr", nullptr},
    {22, "codecov_info", nullptr},
};

// Every descriptor's image psect has delta 2: program memory is addressed
// by the word.
CgPsectTable table{.rows = psectRows, .delta = 2, .descriptors = {}};

bool isFunctionKind(uint32_t kind) { return kind >= 1 && kind <= 6; }

// Kinds whose storage lies in program memory: "retlw" entries.
bool isProgramMemory(uint32_t kind) {
  switch (kind) {
    case 7:
    case 13:
    case 14:
    case 15:
    case 17:
    case 18:
    case 19:
    case 20:
      return true;
    default:
      return kind == cg_target.spacePsectKind + PK_IDATA;
  }
}

uint32_t kindOf(const CgPsect *p) { return p != nullptr ? p->pd_kind & KIND_MASK : 0; }

// The psect of a function: inline, main, absolute and ordinary functions.
CgPsect *functionPsect(CgPsect *psect, CgSymbol *fn) {
  MidrangeState &m = midrange;
  if (m.advance) {
    ++m.textCounter;
    m.advance = false;
  }
  if (fn == nullptr) return psect;
  if (fn->s_flags & ABSADDR) return mr_psectOfKind(MR_PSECT_ABSTEXT);
  if (fn->s_flags & SF_MAINEXIT || symNameIs(fn, "_main"))
    return mr_psectOfKind(mr_isEnhanced() ? MR_PSECT_MAINTEXT_E : MR_PSECT_MAINTEXT);
  if ((typeQualBits(fn->s_type) & MR_QUAL_INLINE) && !(fn->s_flags & (SF_PROFILE | SF_NOINLINE)))
    return mr_psectOfKind(fn->s_track & T_ADDR ? 3 : 2);
  return psect;
}

void resolve(CgPsect *psect, CgSymbol *sym) {
  // A dry emission (output suppressed) leaves the psect state as it was.
  if (cg_run.codeOutputOff) return;
  MidrangeState &m = midrange;
  cg_run.psectChangePending = 1;
  m.currentSym = sym;
  uint32_t kind = kindOf(psect);
  if (kind == MR_PSECT_TEXT) psect = functionPsect(psect, sym);
  if ((kind == MR_PSECT_STRINGS || kind == MR_PSECT_STRINGS_BASELINE) && sym != nullptr)
    psect = mr_psectOfKind(m.constPsectIndex);
  if (kindOf(psect) == MR_PSECT_SWTEXT) ++m.switchTableCounter;
  m.current = psect;
  m.currentKind = kindOf(psect);
}

// The number a numbered psect name is formatted with.
uint32_t nameCounter(uint32_t kind) {
  MidrangeState &m = midrange;
  if (kind == m.constPsectIndex) return m.constCounter;
  if (kind == MR_PSECT_SWTEXT) return m.switchTableCounter;
  return m.textCounter;
}

std::string psectName(const CgPsect *p) {
  MidrangeState &m = midrange;
  if (p->pd_runname != nullptr) return p->pd_runname;
  uint32_t kind = kindOf(p);
  if ((kind == MR_PSECT_ABSTEXT || kind == 14 || kind == 20) && m.currentSym != nullptr)
    return std::string(symName(m.currentSym)) + "_text";
  char buf[256];
  snprintf(buf, sizeof buf, p->pd_name, nameCounter(kind));
  return buf;
}

void writeDirective(bool force) {
  MidrangeState &m = midrange;
  CgPsect *p = m.current;
  if (p == nullptr) return;
  std::string name = psectName(p);
  if (!psectSwitchDue(m.psects, p, name, m.textCounter, force)) return;
  std::string text = "psect\t" + name;
  if (!m.psects.declared.insert(name).second) {
    cg_writeDirect((text + "\n").c_str());
    return;
  }
  uint32_t kind = kindOf(p);
  if (p->pd_flags != nullptr) {
    std::string flags = p->pd_flags;
    // a psect named after its object (not after its descriptor) is local
    // to nothing
    char own[256];
    snprintf(own, sizeof own, p->pd_name, nameCounter(kind));
    if (name != own && flags.rfind("local,", 0) == 0) flags = flags.substr(6);
    text += "," + flags;
  }
  CgSymbol *fn = cg_run.curFunc;
  text += "\n";
  if (isFunctionKind(kind) && fn != nullptr)
    text += "global __p" + name + "\n__p" + name + ":\t;psect for function " + symName(fn) + "\n";
  else
    text += "global __p" + name + "\n__p" + name + ":\n";
  cg_writeDirect(text.c_str());
}

// The psect a variable of its space is reserved in.
CgPsect *variablePsect(CgSymbol *sym) {
  CgVarspace *vs = sym->s_space;
  if (vs == nullptr) return nullptr;
  if (sym->s_storage == ST_AUTO) return vs->v_cstack;
  if (vs->v_space == 0) return vs->v_idata;
  if ((typeQualBits(sym->s_type) & 0x20) || sym->s_classlist == GL_NOLOAD) return vs->v_nv;
  if (sym->s_classlist == GL_INITIALISED) return vs->v_data;
  return vs->v_bss;
}

}  // namespace

CgPsect *mr_psectOfKind(uint32_t kind) { return psectOfKind(table, kind); }

// Only a function in a numbered text psect uses up its number: main, in
// "maintext", and absolute functions leave it to the next function.
void mr_advanceText(void) {
  uint32_t kind = midrange.currentKind;
  if (!cg_run.codeOutputOff && kind >= 1 && kind <= 3) midrange.advance = true;
}

void mach_selectPsect(CgSymbol *sym, CgPsect *psect, int ignored) {
  (void)ignored;
  resolve(psect, sym);
}

void mach_enterPsect(CgPsect *psect) { resolve(psect, nullptr); }

void mach_setPsect(const void *ignored, bool force) {
  (void)ignored;
  cg_run.psectChangePending = 0;
  if (!mr_writing()) return;
  writeDirective(force);
}

void mach_selectFuncPsect(CgSymbol *fn) { mach_selectPsect(fn, mr_psectOfKind(MR_PSECT_TEXT), 0); }

CgPsect *mach_ccovPsect(bool header) {
  CgPsect *p = mr_psectOfKind(header ? MR_PSECT_CCOV_HEADER : MR_PSECT_CCOV_INFO);
  if (p->pd_flags == nullptr) p->pd_flags = cache_printf("note,delta=1,reloc=1,abs,space=%u", 6u);
  return p;
}

CgPsect *mach_constPsect(void) {
  return mr_psectOfKind(mr_isBaseline() ? MR_PSECT_STRINGS_BASELINE : MR_PSECT_STRINGS);
}

// ---------------------------------------------------------------------------
// Data directives

// A constant byte takes a "retlw" word of program memory; the baseline
// cores reach only 255 of them through their table.
uint64_t mach_maxConstSize(void) {
  if (mr_isBaseline()) return 255;
  return cg_run.chip != nullptr ? cg_run.chip->c_romsize : 0;
}

void mach_emitLabel(CgSymbol *sym) {
  sym->s_flags |= SF_LABELLED;
  cg_printf("%s:\n", symName(sym));
}

void mach_emitAbsSymbol(CgSymbol *sym) {
  if (!mr_writing() || !symNeedsGlobal(sym)) return;
  cg_printf("\tglobal\t%s\n", symName(sym));
  bool absolute = (sym->s_flags & ABSADDR) != 0;
  if (absolute && (sym->s_flags & SF_EXTERN))
    cg_printf("%s\tset\t0x%" PRIX64 "\n", symName(sym), sym->s_absaddr);
  CgVarspace *vs = sym->s_space;
  if (absolute && vs != nullptr && vs->v_space == 0 && sym->s_initlist != nullptr &&
      vec_size(sym->s_initlist) != 0)
    cg_printf("\tglobal\t%s_absaddr\n%s_absaddr\tset\t0x%" PRIX64 "\n", symName(sym), symName(sym),
              sym->s_absaddr);
}

void mach_emitSpace(uint32_t bytes) {
  if (bytes == 0) return;
  if (isProgramMemory(midrange.currentKind)) {
    for (uint32_t i = 0; i < bytes; ++i) cg_printf("\tretlw\t0\n");
    return;
  }
  cg_printf("\tds\t%u\n", bytes);
}

void mach_emitVariable(CgSymbol *sym) {
  if (symIsFunction(sym)) return;
  bool absolute = (sym->s_flags & ABSADDR) != 0;
  bool bit = typeIsBit(sym->s_type);
  uint32_t size = typeSize(sym->s_type);
  CgVarspace *vs = sym->s_space;
  if (!absolute) {
    CgPsect *psect = variablePsect(sym);
    if (psect != nullptr) mach_selectPsect(sym, psect, 0);
    sym->s_flags |= SF_LABELLED;
    cg_printf("%s:\n", symName(sym));
    cg_printf(bit ? "       ds      1\n\n" : "       ds      %u\n\n", size);
    return;
  }
  uint64_t address = sym->s_absaddr;
  if (vs != nullptr && vs->v_space == 1 && !(vs->v_flags & VS_NOPLACE)) {
    if (bit)
      cg_printf("\tDABS\t%d,%" PRIu64 ",0,%s\n\tDABS\t%d,%" PRIu64 ",%u\t;%s\n\n", 1, address,
                symName(sym), 1, address / 8, 1u, symName(sym));
    else
      cg_printf("\tDABS\t%d,%" PRIu64 ",%u,%s\n\n", 1, address, size, symName(sym));
    sym->s_flags |= SF_LABELLED;
    return;
  }
  if (vs != nullptr && (vs->v_flags & VS_NOPLACE) && !(sym->s_flags & SF_REFERENCED)) return;
  cg_printf("%s\tset\t%" PRIu64 "\n", symName(sym), address);
}

void mach_emitStringBytes(const uint8_t *bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    int8_t b = static_cast<int8_t>(bytes[i]);
    if (bytes[i] >= 32 && bytes[i] <= 126)
      cg_printf("\tretlw\t%d\t;'%c'\n", b, bytes[i]);
    else
      cg_printf("\tretlw\t%d\n", b);
  }
  mach_setPsect(nullptr, true);
}

// The table of floating constants named by label.  The mid-range rules
// write every floating constant as the literal bytes of its target format
// ("movlw", or "retlw" in value tables), so no rule names such a label and
// the table stays empty: the assembler has no "fcf" directive.
void mach_emitFloatConst(uint32_t label, const char *text) {
  mach_enterPsect(mach_constPsect());
  cg_printf("e%u\n\tfcf\t%s\n", label, text);
}

void absInitError(CgSymbol *sym) {
  if (cg_run.featurePass) return;
  symMsg(msg::initialization_of_absolute_variable_in_ram, sym, symSourceName(sym));
}
