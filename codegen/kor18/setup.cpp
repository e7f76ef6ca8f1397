// setup: the KOR18 target's set-up, once per compilation before any code
// is generated: the chip's interrupt data, the chip options that the driver
// passes with -P, the floating-point sizes, the run-time routine names the
// library scan must see, the first constant psect, the assembler macros
// that the templates rely on, and the two facts the feature summary
// reports (the errata text and the setjmp calls).
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "chip.h"
#include "intspec.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_globals.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "kor18_md.h"
#include "kor18_storage.h"
#include "mach.h"
#include "pcode.h"
#include "pragma.h"

Kor18Storage kor18_storage;

namespace {

constexpr uint32_t MODE_IEEE_FLT = 0x200;
constexpr uint32_t MODE_IEEE_DBL = 0x400;

// The run-time routines every program may need although no C code calls
// them: the library scan links the modules that define them.  The last,
// the integer part of a 32-bit float as a 64-bit integer, serves the
// conversions of float to long long and unsigned long long.
const char *const runtimeRoutines[] = {
    "___aslmul", "___lmul",    "___tmul",    "___atmod",  "___ltmod",   "___atdiv",   "___ltdiv",
    "___ftoa",   "___lbmul",   "___wmul",    "___bmul",   "___lbmod",   "___lbdiv",   "___abmod",
    "___abdiv",  "___lwmod",   "___lwdiv",   "___awmod",  "___awdiv",   "___fladd",   "___asfladd",
    "___fldiv",  "___asfldiv", "___asflmul", "___flmul",  "___flsub",   "___asflsub", "___fltol",
    "___flneg",  "___ftadd",   "___asftadd", "___ftdiv",  "___asftdiv", "___ftmul",   "___asftmul",
    "___ftsub",  "___asftsub", "___fttol",   "___ftneg",  "___lbtoft",  "___abtoft",  "___awtoft",
    "___lwtoft", "___altoft",  "___lltoft",  "___aldiv",  "___almod",   "___llmod",   "___lldiv",
    "___ftge",   "___flge",    "___fleq",    "___attoft", "___lttoft",  "___xxtofl",  "___asomul",
    "___omul",   "___aodiv",   "___aomod",   "___lomod",  "___lodiv",   "___aotoft",  "___lotoft",
    "___xotofl", "___fltoo",
};

bool startsWith(const char *text, const char *prefix, const char **rest) {
  size_t n = strlen(prefix);
  if (strncmp(text, prefix, n) != 0) return false;
  *rest = text + n;
  return true;
}

// A whole number in C notation (decimal, 0x hexadecimal, leading-0 octal)
// that fits `limit`; false for anything else (empty, a sign, trailing
// characters, too large).
bool parseNumber(const char *text, int base, uint64_t limit, uint64_t *value) {
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  char *end = nullptr;
  unsigned long long v = strtoull(text, &end, base);
  if (errno != 0 || end == text || *end != '\0' || v > limit) return false;
  *value = v;
  return true;
}

void badWord(void) { alert_msg(msg::bad_format_for_p_option); }

void applySection(const char *text) {
  const char *comma = strchr(text, ',');
  if (comma == nullptr) {
    // The driver's "-Psec=<section>,<space>" reaches us split at the
    // comma: the space name is the next word.
    kor18_storage.sectionName = cache_string(text);
    return;
  }
  orlo_registerSection(cache_stringN(text, static_cast<uint32_t>(comma - text)),
                       cache_string(comma + 1));
}

}  // namespace

// ---------------------------------------------------------------------------
// Chip set-up and options

void mach_chipSetup(void) {
  orlo_init();
  chip_info *ci = cg_run.chip;
  if (ci == nullptr) return;
  if (intsrc_table *table = ci->c_intsrc) {
    for (uint32_t i = 0; i < vec_size(table->it_sources); ++i) {
      const intsrc *src = static_cast<const intsrc *>(vec_elementAt(table->it_sources, i));
      if (src != nullptr) isp_addINTSRC(src->is_irq, src->is_name);
    }
  }
  if (ci->c_ivtbase != nullptr) isp_setMinBase(chip_ivtBase(ci));
}

void mach_chipOption(const char *word) {
  Kor18Storage &k = kor18_storage;
  chip_info *ci = cg_run.chip;
  const char *rest = nullptr;
  uint64_t value = 0;
  if (k.sectionName != nullptr) {
    orlo_registerSection(k.sectionName, cache_string(word));
    k.sectionName = nullptr;
    return;
  }
  if (startsWith(word, "cp=", &rest)) {
    // Any size but 2 or 3 would size every function pointer wrongly.
    if (!parseNumber(rest, 10, 3, &value) || value < 2) return badWord();
    k.cpSize = static_cast<uint32_t>(value);
  } else if (startsWith(word, "sec=", &rest)) {
    if (*rest == '\0' || *rest == ',') return badWord();
    applySection(rest);
  } else if (startsWith(word, "VOLTRIX=", &rest)) {
    k.debugTool = static_cast<int32_t>(strtol(rest, nullptr, 10));
    k.debugToolGiven = true;
  } else if (startsWith(word, "errata=", &rest)) {
    DB_ASSERT(ci != NULL);
    if (!parseNumber(rest, 0, UINT64_MAX, &value)) return badWord();
    k.errata = value;
  } else if (startsWith(word, "ramsize=", &rest)) {
    DB_ASSERT(ci != NULL);
    if (!parseNumber(rest, 0, UINT32_MAX, &value)) return badWord();
    if (ci != nullptr) ci->c_ramsize = static_cast<uint32_t>(value);
  } else if (startsWith(word, "romsize=", &rest)) {
    DB_ASSERT(ci != NULL);
    if (!parseNumber(rest, 0, UINT32_MAX, &value)) return badWord();
    if (ci != nullptr) ci->c_romtop = static_cast<uint32_t>(value);
  } else if (strcmp(word, "ptr") == 0) {
    k.noSmallPointers = true;
  } else {
    badWord();
  }
}

void mach_chipOptions(vector *options) {
  for (uint32_t i = 0; i < vec_size(options); ++i)
    mach_chipOption(static_cast<const char *>(vec_elementAt(options, i)));
  if (kor18_storage.sectionName != nullptr) {
    // A "sec=" word whose space name never came.
    kor18_storage.sectionName = nullptr;
    badWord();
  }
}

// ---------------------------------------------------------------------------
// Target start-up

uint64_t kor18_errataMask(void) { return kor18_storage.errata; }

uint64_t kor18_romSize(void) {
  chip_info *ci = cg_run.chip;
  return ci != nullptr ? static_cast<uint64_t>(ci->c_romtop) + 1 : 0;
}

namespace {

// The running maximum of the constant data, brought up to date.
int64_t constantTotal(void) {
  Kor18Storage &k = kor18_storage;
  uint32_t total = cg_globals.stringBytes + cg_globals.constBytes + cg_globals.absConstBytes;
  if (total > k.constMax) k.constMax = total;
  return k.constMax;
}

}  // namespace

bool kor18_smallConstModel(void) {
  int64_t m = constantTotal();
  return m != 0 && m <= 253 && kor18_storage.constBottom <= 0xFFFF;
}

bool kor18_mediumConstModel(void) {
  int64_t m = constantTotal();
  int64_t ram = cg_run.chip != nullptr ? cg_run.chip->c_ramsize : 0;
  return m != 0 && m < 65535 - ram && kor18_storage.constBottom <= 0xFFFF;
}

uint32_t kor18_constModel(void) {
  if (kor18_smallConstModel()) return CONST_SMALL;
  if (kor18_mediumConstModel()) return CONST_MEDIUM;
  return CONST_LARGE;
}

void mach_initTarget(void) {
  Kor18Storage &k = kor18_storage;
  cg_types.t_constChar = typeAddQual(cg_types.t_char, cg_target.constQual);

  bool ieeeDouble = (cg_run.modeWord & MODE_IEEE_DBL) != 0;
  bool ieeeFloat = (cg_run.modeWord & MODE_IEEE_FLT) != 0;
  if (cg_types.t_double != nullptr) cg_types.t_double->t_size = ieeeDouble ? 4 : 3;
  if (cg_types.t_float != nullptr) cg_types.t_float->t_size = ieeeFloat ? 4 : 3;
  if ((ieeeDouble || ieeeFloat) && !cg_run.featurePass && cg_run.c90mode)
    alert_msg(msg::using_updated_32_bit_floating_point);

  for (const char *name : runtimeRoutines) asmNameAdd(name);

  CgVarspace *code = cg_spaces.code;
  if (code != nullptr && code->v_idata == nullptr) {
    code->v_space = 0;
    code->v_quals = static_cast<uint32_t>(cg_target.constQual);
    code->v_idata = kor18_psectOfKind(kor18_constModel());
  }

  chip_info *ci = cg_run.chip;
  k.commonBank = ci != nullptr ? static_cast<int32_t>(chip_commonBankNo(ci)) : 0;
  k.commonBankFlag = static_cast<uint32_t>(k.commonBank) + 15;
  kor18_registerSwitchStrategies();
}

void mach_readTargetSetting(PcodeInput *in) {
  const char *token = getToken(in);
  const char *rest = nullptr;
  if (token != PCODE_EOF && startsWith(token, "errata=", &rest))
    kor18_storage.errataText = cache_string(rest);
}

void mach_noteSetjmp(CgSymbol *fn) {
  if (fn == nullptr) return;
  CgType *t = typeUnqual(fn->s_type);
  if (t == nullptr || t->t_item != T_FTN) return;
  const char *name = symName(fn);
  if (strcmp(name, "_setjmp") != 0 && strcmp(name, "_longjmp") != 0) return;
  kor18_storage.setjmpCalled = true;
  if (!(fn->s_flags & SF_EXTERN)) kor18_storage.setjmpDefined = true;
}

void mach_printFeatures(void) {
  const Kor18Storage &k = kor18_storage;
  if (k.errataText != nullptr) printf("any_errata___ %s\n", k.errataText);
  printf("any_setjmp___ %d\n", k.setjmpCalled && !k.setjmpDefined ? 1 : 0);
}
