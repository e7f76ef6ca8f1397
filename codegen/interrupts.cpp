// interrupts: level masks and prefixes, the per-level lists of interrupt
// functions, the options for undefined interrupts and the vector-table
// base, and the mapping of a function and a level to its instance.
#include "interrupts.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "alert.h"
#include "hash.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_funcrec.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "mach.h"

// Keeps a list of the functions entered at each interrupt level and answers questions about level
// masks, name suffixes and function instances. int_addFunction turns the current level mask into
// one level number, makes that level's record when it is first needed and appends the function;
// the list queries read those records back. The option setters store into the same cg_int, which
// int_reset returns to its start-up values. A mask has one bit per level and a number is that
// bit's index, so level 2 is mask 4; the two must not be mixed.
CgIntState cg_int;

namespace {

struct UndefIntEntry {
  uint32_t code;
  const char *keyword;
  const char *description;
};

// cg_int.undefint_idx indexes this table, so entry 0 is the handling in force until an option
// names another.
const UndefIntEntry undefint_tab[] = {
    {.code = UNDEFINT_UNKNOWN, .keyword = "unknown", .description = "unknown"},
    {.code = UNDEFINT_IGNORE, .keyword = "ignore", .description = "ignored"},
    {.code = UNDEFINT_RESET, .keyword = "reset", .description = "RESET instruction"},
    {.code = UNDEFINT_SWBP, .keyword = "swbp", .description = "software breakpoint instruction"},
    {.code = UNDEFINT_SELFJMP, .keyword = "selfjmp", .description = "jump-to-self instruction"},
};
constexpr uint32_t UNDEFINT_COUNT = sizeof undefint_tab / sizeof undefint_tab[0];

// The qualifier bits of the interrupt spellings of the build.
uint64_t interruptQualBits(void) {
  // Several table entries may spell the qualifier, so their bits are joined; zero means no such
  // spelling exists and no type can match.
  uint64_t bits = 0;
  for (const CgQualifier *q = QualifierTable; q->q_name != nullptr; ++q)
    if (strcmp(q->q_name, "interrupt") == 0 || strcmp(q->q_name, "__irq") == 0 ||
        strcmp(q->q_name, "__fiq") == 0)
      bits |= q->q_bits;
  return bits;
}

// The zero test is needed because __builtin_ctz is undefined for 0. An empty mask therefore gives
// 0, the same index as the main line; mask 12 gives 2.
uint32_t lowestBitIndex(uint32_t mask) {
  return mask == 0 ? 0 : static_cast<uint32_t>(__builtin_ctz(mask));
}

bool inAsmEntryNames(const CgSymbol *fn) {
  hash_table *names = cg_run.asmEntryNames;
  return names != nullptr && fn != nullptr && fn->s_basename != nullptr &&
         hash_haskey(names, fn->s_basename);
}

// Falls back to the base name when the symbol has neither a source nor a real name, and never
// returns null, so the result can go straight into a message.
const char *nameOf(CgSymbol *fn) {
  const char *n =
      fn->s_lexname != nullptr || fn->s_realname != nullptr ? symSourceName(fn) : fn->s_basename;
  return n != nullptr ? n : "";
}

}  // namespace

void int_reset(void) {
  cg_int = {};
  cg_int.ivtbaseInit = -3;
}

// ---------------------------------------------------------------------------
// Level arithmetic

bool int_isMultiBit(uint32_t mask) { return (mask & (mask - 1)) != 0; }

// Precondition: exactly one bit is set. Mask 8 gives level 3.
uint32_t int_levelNumber(uint32_t mask) {
  DB_ASSERT(mask != 0);
  DB_ASSERT(!int_isMultiBit(mask));
  return lowestBitIndex(mask);
}

// Masks 0 and 1 both give the empty text; mask 4 gives "i2".
const char *int_levelSuffix(uint32_t mask) {
  if (mask <= 1) return cache_string("");
  return cache_printf("i%u", int_levelNumber(mask));
}

// Reentrant functions and those whose base name is in the assembly entry names get no suffix
// whatever the level, since they keep one name for all callers.
const char *int_currentSuffix(void) {
  CgSymbol *fn = cg_run.curFunc;
  uint32_t mask = cg_run.curIntLevel;
  if (mask <= 1) return cache_string("");
  if (fn != nullptr && ((fn->s_track & TR_REENTRANT) || inAsmEntryNames(fn)))
    return cache_string("");
  return int_levelSuffix(mask);
}

// Works from the function's own levels, not the current one. Bit 0 means the function also runs on
// the main line and so has the plain name; otherwise the lowest level names it, so levels 12 give
// "i2". The text is built once per level and kept in cg_int.suffixes.
const char *symLevelSuffix(CgSymbol *fn) {
  uint32_t levels = fn->s_intlevel;
  if (levels == 0 || (levels & 1)) return cache_string("");
  uint32_t level = lowestBitIndex(levels);
  if (cg_int.suffixes == nullptr) cg_int.suffixes = vec_new();
  const char *text = level < vec_size(cg_int.suffixes)
                         ? static_cast<const char *>(vec_elementAt(cg_int.suffixes, level))
                         : nullptr;
  if (text == nullptr) {
    text = cache_printf("i%u", level);
    vec_setAt(cg_int.suffixes, text, level);
  }
  return text;
}

// ---------------------------------------------------------------------------
// Classification

bool int_isISR(CgSymbol *sym) {
  // Any one of three marks is enough: an interrupt qualifier on the type, an interrupt
  // specification on the symbol, or the __interrupt attribute.
  if (!symIsFunction(sym)) return false;
  if (typeQualBits(sym->s_type) & interruptQualBits()) return true;
  if (sym->s_intspec != nullptr) return true;
  return symHasAttr(sym, cache_string("__interrupt"));
}

bool int_isMain(CgSymbol *sym) {
  return symIsFunction(sym) && sym->s_lexname != nullptr && strcmp(sym->s_lexname, "_main") == 0;
}

// Searches from the highest level down, so a function entered at several levels reports the
// highest. The loop stops before 0, which int_getLevelInfo does not accept, and 0 is the answer
// for a function in no list.
uint32_t int_levelOf(CgSymbol *fn) {
  for (uint32_t n = mach_int_numLevels(); n >= 1; --n) {
    vector *list = int_getLevelFuncs(n);
    if (list != nullptr && vec_indexOf(list, fn) != VEC_NO_INDEX) return n;
  }
  return 0;
}

// Returns a mask, not a level number. The main line counts as lowest, so bit 0 gives 1 at once.
// With two levels top is 8 and bits 2 and 4 are tried; top itself stands for nothing found.
uint32_t int_lowestLevel(CgSymbol *fn) {
  uint32_t top = 1u << (mach_int_numLevels() + 1);
  uint32_t levels = fn->s_ointlevel;
  if (levels & 1) return 1;
  uint32_t lowest = top;
  for (uint32_t bit = 2; bit < top; bit <<= 1)
    if (levels & bit) {
      lowest = bit;
      break;
    }
  DB_ASSERT(lowest != top);
  return lowest;
}

// Also returns a mask: with two levels it tries 4, 2 and then 1, so a function of the main line
// alone gives 1.
uint32_t int_highestLevel(CgSymbol *fn) {
  DB_ASSERT(fn->s_ointlevel != 0);
  uint32_t limit = 1u << mach_int_numLevels();
  for (uint32_t bit = limit; bit != 0; bit >>= 1)
    if (fn->s_ointlevel & bit) return bit;
  return 0;
}

// ---------------------------------------------------------------------------
// Level lists

void int_addFunction(CgSymbol *fn) {
  // This is a reference, so the level settled here stays in cg_run.curIntLevel after the return.
  uint32_t &mask = cg_run.curIntLevel;
  if (int_isISR(fn)) {
    // An interrupt function still marked as main line takes the level its declaration gives. Bit 0
    // is then dropped, because cg_int.intlevel_mask must not hold the main line.
    if (mask == 1) mask = int_levelOfFunc(fn);
    mask &= ~1u;
    cg_int.intlevel_mask |= mask;
  } else if (mask == 1) {
    mask = int_levelOfFunc(fn);
  }
  uint32_t level = (mask & 1) ? 0 : lowestBitIndex(mask);
  uint32_t numLevels = mach_int_numLevels();
  if (int_isMultiBit(mask)) alert_msg(msg::more_than_one_interrupt_level_is, nameOf(fn));
  if (level > numLevels)
    alert_msg(msg::interrupt_level_for_function_cannot_exceed, nameOf(fn), numLevels);

  // Level 0 has no list, so a function whose mask comes out as 0 or with bit 0 set must not reach
  // this point.
  DB_ASSERT(level != 0);
  if (cg_int.int_levels == nullptr) cg_int.int_levels = vec_new();
  // Levels can be entered in any order, so the slot may lie past the end or be empty; both cases
  // make a new record below.
  CgIntLevel *info = level < vec_size(cg_int.int_levels)
                         ? static_cast<CgIntLevel *>(vec_elementAt(cg_int.int_levels, level))
                         : nullptr;
  if (info == nullptr) {
    info = new CgIntLevel{};
    info->functions = vec_new();
    info->i_level = level;
    info->prefix = int_levelSuffix(1u << level);
    vec_setAt(cg_int.int_levels, info, level);
  }
  vec_add(info->functions, fn);
  ++fn->s_refs;
  int_noteLevelFunction(fn, level, info->functions);
}

CgIntLevel *int_getLevelInfo(uint32_t level) {
  DB_ASSERT(level != 0);
  if (cg_int.int_levels == nullptr || level >= vec_size(cg_int.int_levels)) return nullptr;
  return static_cast<CgIntLevel *>(vec_elementAt(cg_int.int_levels, level));
}

vector *int_getLevelFuncs(uint32_t level) {
  CgIntLevel *info = int_getLevelInfo(level);
  if (info == nullptr) return nullptr;
  DB_ASSERT(level == info->i_level);
  return info->functions;
}

// Builds a new vector on each call, lowest level first and in order of entry within a level. It
// holds whatever int_addFunction was given, which need not pass int_isISR.
vector *int_getAllISRs(void) {
  vector *all = vec_new();
  for (uint32_t n = 1; n <= mach_int_numLevels(); ++n) {
    vector *list = int_getLevelFuncs(n);
    if (list != nullptr) vec_addAll(all, list);
  }
  return all;
}

void int_addLevelMask(uint32_t mask) {
  cg_int.intlevel_mask |= mask & ~1u;
  DB_ASSERT((cg_int.intlevel_mask & 1) == 0);
}

uint32_t int_getLevelMask(void) { return cg_int.intlevel_mask; }

void int_setIndirCalls(void) { cg_int.indirCalls = true; }

bool int_getIndirCalls(void) { return cg_int.indirCalls; }

// ---------------------------------------------------------------------------
// Options

void int_setInterruptsOption(const char *text) {
  // The first digit is itself a mask, not a level number: "6" adds levels 1 and 2. Bit 0 is
  // dropped by int_addLevelMask.
  if (text != nullptr && text[0] >= '0' && text[0] <= '9')
    int_addLevelMask(static_cast<uint32_t>(text[0] - '0'));
}

// Matching ignores case. A null or unknown word leaves the earlier choice standing, and the
// returned code lets the caller see what is in force.
uint32_t int_setUndefHandling(const char *word) {
  if (word != nullptr)
    for (uint32_t i = 0; i < UNDEFINT_COUNT; ++i)
      if (strcasecmp(word, undefint_tab[i].keyword) == 0) {
        cg_int.undefint_idx = i;
        break;
      }
  return int_getUndefHandling();
}

void int_setIvtInit(const char *text) {
  if (text == nullptr) return;
  if (strcmp(text, "none") == 0) {
    cg_int.ivtbaseInit = -2;
  } else if (strcmp(text, "default") == 0) {
    cg_int.ivtbaseInit = -1;
  } else {
    // The address is read as hexadecimal, so "800" is 2048. It must not come out negative, since
    // the negative values are the markers for none, default and not given.
    cg_int.ivtbaseInit = static_cast<int32_t>(strtoul(text, nullptr, 16));
    DB_ASSERT(cg_int.ivtbaseInit >= 0);
  }
}

int32_t int_getIvtInit(void) { return cg_int.ivtbaseInit; }

uint32_t int_getUndefHandling(void) {
  DB_ASSERT(cg_int.undefint_idx < UNDEFINT_COUNT);
  return undefint_tab[cg_int.undefint_idx % UNDEFINT_COUNT].code;
}

const char *int_getUndefName(void) {
  DB_ASSERT(cg_int.undefint_idx < UNDEFINT_COUNT);
  return undefint_tab[cg_int.undefint_idx % UNDEFINT_COUNT].keyword;
}

const char *int_getUndefDesc(void) {
  DB_ASSERT(cg_int.undefint_idx < UNDEFINT_COUNT);
  return undefint_tab[cg_int.undefint_idx % UNDEFINT_COUNT].description;
}

// ---------------------------------------------------------------------------
// Instances

bool funcNeedsLevelCopy(CgSymbol *fn, uint32_t mask) {
  // A copy is needed when the function also runs at a level outside the mask and its home levels
  // do not cover the mask. With levels 3 and home level 1, mask 2 needs a copy and mask 1 does
  // not.
  if (fn->s_funcrec == nullptr) return false;
  if (fn->s_track & (TR_REENTRANT | TR_NOREENT)) return false;
  if (fn->s_flags & SF_EXTERN) return false;
  if ((fn->s_intlevel & ~mask) == 0) return false;
  if (inAsmEntryNames(fn)) return false;
  return (fn->s_homelevel & mask) != mask;
}

uint32_t funcEffectiveLevel(CgSymbol *fn, uint32_t mask) {
  if (mask == 1) return 1;
  if (func_hasIntLevel(fn, mask) == mask) return 1;
  return mask;
}

// Until the call graph is completed, and for a function without copies, the function stands for
// itself. A level with no copy of its own also falls back to the function, so the result is null
// just for a null function.
CgSymbol *funcInstanceForLevel(CgSymbol *fn, uint32_t mask) {
  if (fn == nullptr || !cg_points.pointGraphCompleted || fn->s_copies == nullptr) return fn;
  uint32_t level = lowestBitIndex(mask);
  CgSymbol *copy = level < vec_size(fn->s_copies)
                       ? static_cast<CgSymbol *>(vec_elementAt(fn->s_copies, level))
                       : nullptr;
  return copy != nullptr ? copy : fn;
}
