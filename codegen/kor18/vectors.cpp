// vectors: the interrupt vector tables of KOR18 devices that have them.
// The interrupt functions' specifiers name the tables (one per base
// address) and the vectors they serve.  In multi-vector mode (the chip's
// vector-table-enable setting holds its enabling value) a table holds one
// word per interrupt number: the address of the function, shifted right by
// the entry shift; unassigned entries point to a handler after the table.
// Otherwise the device still has the two priority vectors, at the table's
// base and 16 bytes above it.  The start-up code loads IVTBASE with the
// base of the table chosen by --ivtinit=.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "alert.h"
#include "cfgdata.h"
#include "chip.h"
#include "chipinfo.h"
#include "hash.h"
#include "intspec.h"
#include "intsrc.h"
#include "msgids.h"
#include "numset.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_emit.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "kor18.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

// Gathers the interrupt functions into one table per base address and prints each table as
// assembler text. int_buildVectorTables fills the tables held in ivt, int_writeVectorTables prints
// them, and int_selectStartupIvt prints the code that loads the chosen base. Building has to come
// first, because both output steps work on the tables that already exist. The choice between the
// multi-vector and the priority layout is made once in mach_ivtEnabled, so that filling and
// printing agree on it. int_resetVectorTables frees the tables and forgets the cached answers.
constexpr uint64_t QUAL_LOW_PRIORITY = 0x2000;
// The IVT psect kind serves as a template that selectTablePsect copies for each table; the CINIT
// kind receives the code that loads IVTBASE.
constexpr uint32_t KIND_CINIT = 14, KIND_IVT = 30;
constexpr uint32_t LOW_VECTOR_OFFSET = 16;

struct IvtTable {
  uint32_t base = 0;
  const char *name = nullptr;       // "ivt0x%X", also the psect's name
  const char *baseLabel = nullptr;  // the name followed by "_base"
  // Legacy mode: the two priority vectors.
  CgSymbol *lowFunc = nullptr;
  CgSymbol *highFunc = nullptr;
  // Multi-vector mode.
  CgSymbol *defaultFunc = nullptr;
  // The list grows on demand and may be shorter than the chip's highest interrupt number; a null
  // element means that no function serves the number.
  vector *irqFuncs = nullptr;        // CgSymbol by interrupt number
  const char *undefLabel = nullptr;  // the name followed by "_undefint"
  // With a shift of 2 a function at 0x1234 is entered as 0x48D. The same number is the operand of
  // ds where a vector is left without a value.
  uint32_t shift = 2;                // entry shift
  // Created by the first selectTablePsect call and owned by the table.
  CgPsect *psect = nullptr;          // kind 30, named after the table
};

struct VectorState {
  hash_table *tables = nullptr;  // IvtTable by base address
  // Holds a meaningful value only once a table exists; int_selectStartupIvt checks for that before
  // it reads the field.
  uint32_t lowestBase = 0;       // the default start-up table base
  int enabled = -1;              // mach_ivtEnabled's answer, -1 before it is known
  const char *undefInsn = nullptr;
  // A flag of its own is needed because a null undefInsn is a valid answer: it stands for ignored
  // vectors.
  bool undefKnown = false;
};
VectorState ivt;

// All text passes through this test in put or putf, so the writers can run their full course in a
// feature pass without printing anything.
bool writing(void) { return !cg_run.codeOutputOff && !cg_run.featurePass; }

void put(const std::string &text) {
  if (writing()) cg_writeDirect(text.c_str());
}

void putf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void putf(const char *format, ...) {
  if (!writing()) return;
  va_list args;
  va_start(args, format);
  cg_vwriteDirectf(format, args);
  va_end(args);
}

// snprintf cuts a result longer than 63 characters; "ivt0x%X" needs at most 13.
std::string format(const char *fmt, uint32_t value) {
  char buf[64];
  snprintf(buf, sizeof buf, fmt, value);
  return buf;
}

// The base address itself, cast to a pointer, is the key, so a lookup has to cast in the same way
// as the insertion in findOrMakeTable.
IvtTable *findTable(uint32_t base) {
  if (ivt.tables == nullptr) return nullptr;
  return static_cast<IvtTable *>(
      hash_lookup(ivt.tables, reinterpret_cast<void *>(uintptr_t(base))));
}

// For base 0x8 the names become "ivt0x8", "ivt0x8_base" and "ivt0x8_undefint". They are interned,
// so the table does not free them.
IvtTable *findOrMakeTable(uint32_t base) {
  if (IvtTable *t = findTable(base); t != nullptr) return t;
  if (ivt.tables == nullptr) ivt.tables = hash_new(7, nullptr, nullptr);
  auto *t = new IvtTable;
  t->base = base;
  std::string name = format("ivt0x%X", base);
  t->name = cache_string(name.c_str());
  t->baseLabel = cache_string((name + "_base").c_str());
  t->undefLabel = cache_string((name + "_undefint").c_str());
  t->irqFuncs = vec_new();
  t->shift = chip_ivtKind(0) == 3 ? 1 : 2;
  hash_insert(ivt.tables, reinterpret_cast<void *>(uintptr_t(base)), t);
  // lowestBase starts as 0, which no base could undercut, so the first table sets it whatever its
  // address.
  if (hash_count(ivt.tables) == 1 || base < ivt.lowestBase) ivt.lowestBase = base;
  return t;
}

// Null covers both a number past the end of the list and a gap inside it.
CgSymbol *irqFunc(const IvtTable *t, uint32_t irq) {
  if (irq >= vec_size(t->irqFuncs)) return nullptr;
  return static_cast<CgSymbol *>(vec_elementAt(t->irqFuncs, irq));
}

// Gaps are filled with null: entering number 5 in an empty list makes it six elements long.
void setIrqFunc(IvtTable *t, uint32_t irq, CgSymbol *fn) {
  while (vec_size(t->irqFuncs) <= irq) vec_add(t->irqFuncs, nullptr);
  vec_setAt(t->irqFuncs, fn, irq);
}

// The tables in the iteration order of the table map.
std::vector<IvtTable *> allTables(void) {
  // The pointers are copied out, so that int_resetVectorTables can delete the tables without
  // walking the map at the same time.
  std::vector<IvtTable *> out;
  if (ivt.tables == nullptr) return out;
  hash_foreach(ivt.tables, &out, [](void *arg, void *, void *value) {
    static_cast<std::vector<IvtTable *> *>(arg)->push_back(static_cast<IvtTable *>(value));
    return 0;
  });
  return out;
}

bool ignoreUndefined(void) { return int_getUndefHandling() == UNDEFINT_IGNORE; }

// The instruction that unassigned vectors execute, chosen once.
const char *undefInstruction(void) {
  if (ivt.undefKnown) return ivt.undefInsn;
  ivt.undefKnown = true;
  chip_info *ci = cg_run.chip;
  switch (int_getUndefHandling()) {
    case UNDEFINT_IGNORE:
      ivt.undefInsn = nullptr;
      break;
    case UNDEFINT_RESET:
      ivt.undefInsn = ci != nullptr && chip_hasReset(ci) ? "reset" : "goto $";
      break;
    case UNDEFINT_SWBP:
      ivt.undefInsn = ci != nullptr && chip_hasSwbp(ci) ? "trap" : "goto $";
      break;
    default:
      ivt.undefInsn = "goto $";
      break;
  }
  return ivt.undefInsn;
}

// The description of the handling in the warnings about unassigned
// vectors: without a --undefints= choice the jump to itself stands in them.
const char *undefDescription(void) {
  return int_getUndefHandling() == UNDEFINT_UNKNOWN ? "jump-to-self instruction"
                                                    : int_getUndefDesc();
}

bool isLowPriority(CgSymbol *fn) { return (typeQualBits(fn->s_type) & QUAL_LOW_PRIORITY) != 0; }

bool referencedFromAssembly(CgSymbol *fn) {
  return cg_run.asmEntryNames != nullptr && fn->s_basename != nullptr &&
         hash_haskey(cg_run.asmEntryNames, fn->s_basename);
}

// The first function to claim a slot keeps it and a later one gets a message, so the order of the
// calls decides conflicts. In multi-vector mode one function may be the table's default and serve
// numbers of its own as well.
void enterTable(IvtTable *t, CgSymbol *fn, bool multiVector) {
  isp *spec = fn->s_intspec;
  if (multiVector) {
    if (!spec->isp_default && numset_isEmpty(spec->isp_irqs))
      symMsg(msg::interrupt_function_does_not_service_any, fn, symSourceName(fn));
    if (spec->isp_default) {
      if (t->defaultFunc == nullptr)
        t->defaultFunc = fn;
      else
        symMsg(msg::interrupt_vector_table_0x_already_has_2014, fn, t->base,
               symSourceName(t->defaultFunc));
    }
    for (numset_iterReset(spec->isp_irqs);
         numset_iterDone(spec->isp_irqs, numset_iterHasNext(spec->isp_irqs));) {
      auto irq = static_cast<uint32_t>(numset_iterNext(spec->isp_irqs));
      if (CgSymbol *other = irqFunc(t, irq); other != nullptr) {
        const char *source = chip_irqName(cg_run.chip, irq);
        symMsg(msg::interrupt_vector_table_0x_already_has_2015, fn, t->base, symSourceName(other),
               irq, source != nullptr ? source : "");
      } else {
        setIrqFunc(t, irq, fn);
      }
    }
    return;
  }
  // Emptying the specifier also keeps the message single: a function that names three bases comes
  // here three times, but the test holds only the first time.
  if (spec->isp_default || !numset_isEmpty(spec->isp_irqs)) {
    spec->isp_default = 0;
    numset_empty(spec->isp_irqs);
    symMsg(msg::config_programming_has_disabled_multi_vectors, fn);
  }
  // The reference points into the table, so the assignment below fills the chosen priority slot
  // directly.
  CgSymbol *&slot = isLowPriority(fn) ? t->lowFunc : t->highFunc;
  if (slot == nullptr)
    slot = fn;
  else
    symMsg(msg::interrupt_vector_table_0x_has_multiple, fn, t->base, symSourceName(fn),
           symSourceName(slot), int_levelOf(fn));
}

// Each table gets its own copy of the template psect under the table's name, so that tables at
// different bases can be placed independently. Later calls reuse the copy.
void selectTablePsect(IvtTable *t) {
  if (t->psect == nullptr) {
    t->psect = new CgPsect(*kor18_psectOfKind(KIND_IVT));
    t->psect->pd_runname = t->name;
  }
  mach_enterPsect(t->psect);
  mach_setPsect(nullptr, false);
}

void writeMultiVector(IvtTable *t) {
  chip_info *ci = cg_run.chip;
  bool ignore = ignoreUndefined();
  uint32_t maxIrq = chip_maxIRQ(ci);
  // Every number up to the maximum gets an entry, since a vector is found by its position and a
  // missing one would shift those behind it. A maximum of UINT32_MAX yields no entries; without
  // that test the loop condition could never become false.
  for (uint32_t irq = 0; irq <= maxIrq && maxIrq != UINT32_MAX; ++irq) {
    if (!chip_hasIRQ(ci, irq)) {
      putf("; Vector %d : Undefined\n", irq);
      if (ignore)
        putf("\tds %u\n", t->shift);
      else
        putf("\tdw %s >> %u\n", t->undefLabel, t->shift);
      continue;
    }
    const char *source = chip_irqName(ci, irq);
    putf("; Vector %d : %s\n", irq, source);
    CgSymbol *fn = irqFunc(t, irq);
    // The table's default function steps in for numbers the chip has but no function claims.
    // Numbers the chip lacks were dealt with above and do not reach it.
    if (fn == nullptr) fn = t->defaultFunc;
    if (fn != nullptr) {
      putf("\tdw %s >> %u\n", symCallName(fn), t->shift);
    } else if (ignore) {
      putf("\tds %u\n", t->shift);
    } else {
      if (!cg_run.featurePass)
        alert_msg(msg::irq_in_vector_table_0x_is, irq, source, t->base, undefDescription());
      putf("\tdw %s >> %u\n", t->undefLabel, t->shift);
    }
  }
  // The handler follows the last entry so that it takes no vector's position. When undefined
  // vectors are ignored no entry refers to it, and undefInstruction would return null here.
  if (!ignore) putf("%s:\n\t%s\n", t->undefLabel, undefInstruction());
}

// One priority vector of a legacy-mode table.
void writeLegacyVector(IvtTable *t, CgSymbol *fn, const char *priority) {
  if (fn != nullptr) {
    int_emitVectorJump(fn);
  } else if (!ignoreUndefined()) {
    alert_msg(msg::interrupt_vector_in_table_0x_is, priority, t->base, undefDescription());
    putf("\t%s\n", undefInstruction());
  }
}

// With one level only the high slot is written, at the table's base. With two, the org leads to
// the second vector: for a table at 0x8 that is 0x18.
void writeLegacy(IvtTable *t) {
  uint32_t levels = mach_int_numLevels();
  DB_ASSERT(levels >= 1 && levels <= 2);
  // The driver always names the handling; without it the default
  // instruction stands in the unassigned vectors.
  if (levels == 2) put("; high-priority vector\n");
  writeLegacyVector(t, t->highFunc, levels == 2 ? "high-priority " : "");
  if (levels == 2) {
    putf("org 0x%x\n", LOW_VECTOR_OFFSET);
    put("; low-priority vector\n");
    writeLegacyVector(t, t->lowFunc, "low-priority ");
  }
}

void writeTable(IvtTable *t) {
  bool multiVector = mach_ivtEnabled();
  putf(";\n; Interrupt Vector Table @ 0x%X\n;\n", t->base);
  selectTablePsect(t);
  // The condition matches the one under which writeMultiVector defines the label, so the label is
  // not declared without a definition.
  if (multiVector && !ignoreUndefined()) putf("global\t%s\n", t->undefLabel);
  putf("global\t%s\n%s:\n", t->baseLabel, t->baseLabel);
  if (multiVector)
    writeMultiVector(t);
  else
    writeLegacy(t);
}

void writeBaseSetup(IvtTable *t) {
  chip_info *ci = cg_run.chip;
  DB_ASSERT(ci != nullptr && ci->c_ivtbase != nullptr);
  if (ci == nullptr || ci->c_ivtbase == nullptr) return;
  put(";\n; Setup IVTBASE\n;\n");
  mach_enterPsect(kor18_psectOfKind(KIND_CINIT));
  mach_setPsect(nullptr, false);
  put("global  IVTBASEL, IVTBASEH, IVTBASEU\n");
  const char letters[3] = {'L', 'H', 'U'};
  const uint32_t addrs[3] = {ci->c_ivtbase->ivt_lowAddr, ci->c_ivtbase->ivt_highAddr,
                             ci->c_ivtbase->ivt_upperAddr};
  for (int k = 0; k < 3; ++k) putf("IVTBASE%c equ 0x%X\n", letters[k], addrs[k]);
  // No address has bank -1, so the first register outside the access bank gets its movlb. Further
  // ones in the same bank reuse it: three registers between 0x400 and 0x4FF share a single movlb
  // 4.
  int64_t bank = -1;
  for (int k = 0; k < 3; ++k) {
    const char *suffix = "";
    if (chip_inAccessBank(ci, addrs[k])) {
      suffix = ",c";
    } else if (int64_t b = addrs[k] >> 8; b != bank) {
      putf("\tmovlb\t%u\n", static_cast<uint32_t>(b));
      bank = b;
    }
    // The shifts are 0, 8 and 16: a base of 0x12345 is loaded as 0x45, 0x23 and 0x01.
    putf("\tmovlw\t(%s >> %u) & 0xff\n", t->baseLabel, 8 * k);
    putf("\tmovwf\t(IVTBASE%c & 0xff)%s\n", letters[k], suffix);
  }
}

}  // namespace

// The first answer is kept until int_resetVectorTables, so the configuration settings must be
// final before the first call. A chip without an enable setting counts as not enabled.
bool mach_ivtEnabled(void) {
  if (ivt.enabled >= 0) return ivt.enabled != 0;
  chip_info *ci = cg_run.chip;
  bool on = false;
  if (ci != nullptr && chip_supportsIVT(ci) && ci->c_ivtenable != nullptr) {
    cfg_setting *setting = cfg_find_setting(ci->c_ivtenable->ive_name);
    DB_ASSERT(setting != NULL);
    on = setting != nullptr && cfg_setting_value(setting) == ci->c_ivtenable->ive_value;
  }
  ivt.enabled = on ? 1 : 0;
  return on;
}

void int_buildVectorTables(void) {
  if (cg_run.chip == nullptr || !chip_supportsIVT(cg_run.chip) || cg_run.featurePass) return;
  bool multiVector = mach_ivtEnabled();
  // Levels are visited from the highest number down, so on a conflict in enterTable the function
  // of the higher level keeps the slot. The unsigned counter ends the loop at 0.
  for (uint32_t level = mach_int_numLevels(); level >= 1; --level) {
    vector *fns = int_getLevelFuncs(level);
    for (uint32_t i = 0; fns != nullptr && i < vec_size(fns); ++i) {
      auto *fn = static_cast<CgSymbol *>(vec_elementAt(fns, i));
      bool isExtern = (fn->s_flags & SF_EXTERN) != 0;
      // Functions that are external or named in asmEntryNames get no table entry.
      if (referencedFromAssembly(fn) || isExtern) continue;
      DB_ASSERT(fn->s_intspec != NULL || isExtern);
      if (fn->s_intspec == nullptr || fn->s_intspec->isp_baseAddrs == nullptr) continue;
      numset *bases = fn->s_intspec->isp_baseAddrs;
      for (numset_iterReset(bases); numset_iterDone(bases, numset_iterHasNext(bases));)
        enterTable(findOrMakeTable(static_cast<uint32_t>(numset_iterNext(bases))), fn, multiVector);
    }
  }
}

void int_writeVectorTables(void) {
  if (cg_run.chip == nullptr || !chip_supportsIVT(cg_run.chip)) return;
  for (IvtTable *t : allTables()) writeTable(t);
}

void int_emitVectorJump(CgSymbol *fn) {
  const char *name = symCallName(fn);
  putf("\tglobal\t%s\n", name);
  bool high = fn->s_intspec != nullptr && fn->s_intspec->isp_highPriority;
  if (high && (kor18_errataMask() & ERRATA_FASTINTS))
    putf("\tcall\t%s,f\t;refresh shadow registers\n", name);
  else
    putf("\tgoto\t%s\n", name);
}

void int_selectStartupIvt(void) {
  if (ivt.tables == nullptr || hash_count(ivt.tables) == 0) return;
  int32_t choice = int_getIvtInit();
  // The driver always passes the choice; without it the default table is
  // selected.
  if (choice == -2) return;
  // A choice of 0 or more is taken as the exact base and must match a table. Another negative one
  // takes the lowest base: with tables at 0x8 and 0x2000 that is 0x8, and a message tells which
  // was picked.
  uint32_t base = choice >= 0 ? static_cast<uint32_t>(choice) : ivt.lowestBase;
  if (choice < 0 && hash_count(ivt.tables) > 1 && !cg_run.featurePass)
    alert_msg(msg::ivt_0x_will_be_selected_at, base);
  if (IvtTable *t = findTable(base); t != nullptr)
    writeBaseSetup(t);
  else
    alert_msg(msg::runtime_sub_option_ivt_specifies_an, base);
}

void int_resetVectorTables(void) {
  for (IvtTable *t : allTables()) {
    vec_destroy(t->irqFuncs);
    delete t->psect;
    delete t;
  }
  if (ivt.tables != nullptr) hash_destroy(ivt.tables);
  // Besides dropping the map this clears the cached mode and the undefined-vector instruction, so
  // the next use works them out afresh.
  ivt = VectorState{};
}
