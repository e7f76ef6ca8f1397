// switches: the mid-range switch strategies.  Each byte switch starts
// with the byte in W.  simple_byte is the exclusive-or chain; direct_byte
// indexes a table of long jumps in a psect of its own; jumptable,
// rangetable and locatedrange jump into a table of gotos that follows the
// dispatch, and spacedrange into a table of two words per value.
// search_byte is registered but never applies.  The table strategies use
// a temporary register (FSR), which the baseline cores do not have.
#include <cstdio>

#include "alert.h"
#include "chipinfo.h"
#include "msgids.h"

#include "cg_emit.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_switch.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "interrupts.h"
#include "mach.h"
#include "md_escapes.h"
#include "midrange.h"

namespace {

uint32_t lowByte(uint64_t v) { return static_cast<uint32_t>(v & 0xFF); }
uint32_t firstValue(const SwitchInfo *info) { return lowByte(info->min); }
uint32_t lastValue(const SwitchInfo *info) { return lowByte(info->max); }

uint64_t romSize(void) { return cg_run.chip != nullptr ? cg_run.chip->c_romsize : 0; }

const char *tempReg(void) { return mr_isEnhanced() ? "fsr0l" : "fsr"; }

const char *prefix(void) { return int_currentSuffix(); }

// The code pages of a plain mid-range device, less one, and its bits.
uint32_t pageBits(void) {
  uint64_t rom = romSize();
  uint32_t pages = rom > 0 ? static_cast<uint32_t>((rom - 1) >> 11) : 0;
  return mach_bitCount(pages);
}

// A switch on a value of more than one byte reads the byte this switch
// tests into W first: by name, or from the temporary that holds the value.
void loadByte(const SwitchInfo *info) {
  CgNode *node = info->node;
  if (node == nullptr || node->t_left == nullptr || nodeSize(node->t_left) <= 1) return;
  char text[96];
  if (node->t_left->t_op == ID)
    snprintf(text, sizeof text, "\tE%uLmovf (~%u/%uL)E%uL,w\n", static_cast<unsigned>(KE_bank),
             info->offset, info->base, static_cast<unsigned>(KE_banksuffix));
  else
    snprintf(text, sizeof text, "\tE%uLmovf (~%u/%uL)E%uL,w\n", static_cast<unsigned>(KE_temps),
             info->offset, info->base, static_cast<unsigned>(KE_banksuffix));
  cg_expandTemplate(node, text, 0);
}

// The case of a value, or null; `next` walks the sorted cases along
// with values that rise.
const SwitchCase *caseOf(const SwitchInfo *info, uint32_t value, size_t *next) {
  size_t &i = *next;
  while (i < info->cases.size() && lowByte(info->cases[i].value) < value) ++i;
  if (i < info->cases.size() && lowByte(info->cases[i].value) == value) return &info->cases[i];
  return nullptr;
}

// The label a value of the table goes to: its case's, else the default.
uint32_t targetOf(const SwitchInfo *info, uint32_t value, size_t *next) {
  const SwitchCase *c = caseOf(info, value, next);
  return c != nullptr ? c->label : info->defaultLabel;
}

void asmoptOff(void) { cg_printf("\tasmopt push\n\tasmopt off\n"); }

// ---------------------------------------------------------------------------
// simple_byte

bool simpleCost(SwitchInfo *info) {
  if (midrange.currentKind == MR_PSECT_ABSTEXT) return false;
  return switchXorChainCost(info);
}

void simpleEmit(SwitchInfo *info) {
  if (info->cases.empty()) {
    cg_printf("\tgoto\t%sl%u\n", prefix(), info->defaultLabel);
    return;
  }
  loadByte(info);
  asmoptOff();
  switchWriteXorChain(info, prefix());
  cg_printf("\tasmopt pop\n");
}

// ---------------------------------------------------------------------------
// direct_byte: a table of long jumps indexed by the value

// Words per table entry and the dispatch's base cycles; false when the
// device has too many page bits.
bool directShape(uint32_t *words, uint32_t *base) {
  if (mr_isEnhanced()) {
    *words = 2;
    *base = 2;
    return true;
  }
  static const uint32_t bases[] = {2, 3, 4, 4, 6, 6};
  uint32_t b = pageBits();
  if (b > 5) return false;
  *words = b + 1;
  *base = bases[b];
  return true;
}

bool directCost(SwitchInfo *info) {
  MrCore core = mr_core();
  if (core != MrCore::KOR14 && core != MrCore::KOR14E) return false;
  uint32_t w = 0, base = 0;
  if (!directShape(&w, &base)) return false;
  uint32_t lo = firstValue(info), hi = lastValue(info);
  uint32_t table = ((hi - lo) % 256 + 1) * w;
  if (table > 256) return false;
  info->cycles = base + (lo != 0 ? 3 : 0) + (hi != 255 ? 4 : 0);
  info->instructions = table + info->cycles;
  return true;
}

void directEmit(SwitchInfo *info) {
  if (mr_isBaseline()) return;
  const char *p = prefix(), *tmp = tempReg();
  uint32_t f = firstValue(info), t = lastValue(info);
  uint32_t words = 0;
  if (mr_isEnhanced()) {
    words = romSize() > 0x800 ? 2 : 1;
  } else {
    words = pageBits() + 1;
    if (words > 6) return;
  }
  uint32_t table = newLabel();
  loadByte(info);
  if (f != 0) {
    cg_printf("\taddlw\t-%u\n", f);
    cg_printf("\tskipc\ngoto %sl%u\n", p, info->defaultLabel);
  }
  cg_printf("\tmovwf %s\n", tmp);
  if (t != 255) {
    cg_printf("\tmovlw\t%d\n", static_cast<int>(t + 1 - f));
    cg_printf("\tsubwf\t%s,w\nskipnc\ngoto %sl%u\n", tmp, p, info->defaultLabel);
  }
  if (mr_isEnhanced())
    cg_printf("movlp high(%sS%u)\n", p, table);
  else
    cg_printf("movlw high(%sS%u)\nmovwf pclath\n", p, table);
  // The index computation by words per entry: W = the value times the
  // words, plus the table's low address ('@' the temporary, '#' the table
  // label).
  static const char *const indexCode[] = {
      nullptr,
      "\tmovlw low(#)\n\taddwf @,w\n",
      "\tclrc\n\trlf @,w\n\taddlw low(#)\n",
      "\tclrc\n\trlf @,w\n\taddwf @,w\n\taddlw low(#)\n",
      "\tclrc\n\trlf @,f\n\trlf @,w\n\taddlw low(#)\n",
      "\tmovf @,w\n\tclrc\n\trlf @,f\n\trlf @,f\n\taddwf @,w\n\taddlw low(#)\n",
      "\tclrc\n\trlf @,f\n\tmovf @,w\n\trlf @,f\n\taddwf @,w\n\taddlw low(#)\n",
  };
  const char *code = words == 2 && mr_isEnhanced() ? "\tlslf @,w\n\taddlw low(#)\n"
                     : words < sizeof indexCode / sizeof indexCode[0] ? indexCode[words]
                                                                      : nullptr;
  if (code == nullptr) {
    alert_msg(msg::bad_switch_size, static_cast<int>(words - 1));
    return;
  }
  for (const char *c = code; *c != '\0'; ++c) {
    if (*c == '@')
      cg_printf("%s", tmp);
    else if (*c == '#')
      cg_printf("%sS%u", p, table);
    else
      cg_printf("%c", *c);
  }
  cg_printf("\tmovwf pc\n");
  // The table goes to a psect of its own; the function's code continues
  // in its psect.
  CgPsect *codePsect = midrange.current;
  CgSymbol *codeSym = midrange.currentSym;
  mach_enterPsect(mr_psectOfKind(MR_PSECT_SWTEXT));
  cg_printf("%sS%u:\n", p, table);
  size_t next = 0;
  for (uint32_t v = f; v <= t; ++v) cg_printf("\tljmp\t%sl%u\n", p, targetOf(info, v, &next));
  if (codePsect != nullptr) mach_selectPsect(codeSym, codePsect, 0);
}

// ---------------------------------------------------------------------------
// search_byte: never applicable

bool searchCost(SwitchInfo *info) {
  (void)info;
  return false;
}

void searchEmit(SwitchInfo *info) { (void)info; }

// ---------------------------------------------------------------------------
// The tables of gotos that follow their dispatch

// The computed jump through PCLATH that reaches a table anywhere: W is
// added to the table's address, the carry going into PCLATH.
void longDispatch(uint32_t table) {
  const char *p = prefix(), *tmp = tempReg();
  cg_printf(
      "\tmovwf %s\n\tmovlw high(%sS%u)\n\tmovwf pclath\n\tmovlw low(%sS%u)\n\taddwf "
      "%s,w\n\tskipnc\nincf pclath\n\tmovwf pc\n",
      tmp, p, table, p, table, tmp);
}

// The tables that end at the last case: a value above it goes to the
// default (the table would otherwise be left at its end), W keeping the
// value.
void aboveLast(const SwitchInfo *info) {
  uint32_t t = lastValue(info);
  if (t == 255) return;
  const char *tmp = tempReg();
  cg_printf("\tmovwf %s\n\tmovlw\t%u\n\tsubwf\t%s,w\nskipnc\ngoto %sl%u\n\tmovf %s,w\n", tmp, t + 1,
            tmp, prefix(), info->defaultLabel, tmp);
}

enum class Ranged { JUMPTABLE, RANGETABLE, LOCATEDRANGE };

bool rangedCost(SwitchInfo *info, Ranged kind) {
  if (mr_isBaseline()) return false;
  uint32_t lo = firstValue(info), hi = lastValue(info);
  switch (kind) {
    case Ranged::JUMPTABLE:
      info->instructions = lo != 0 ? 263 : 260;
      info->cycles = lo != 0 ? 9 : 6;
      return true;
    case Ranged::RANGETABLE:
      if (lo != 0) return false;
      info->instructions = hi + 5 - lo;
      info->cycles = 2 + (mr_isEnhanced() && hi <= 126 ? 2 : 4);
      return true;
    case Ranged::LOCATEDRANGE:
      if (lo != 0) return false;
      info->instructions = hi + 1 - lo;
      info->cycles = 3;
      return true;
  }
  return false;
}

void rangedEmit(SwitchInfo *info, Ranged kind) {
  if (mr_isBaseline()) return;
  const char *p = prefix();
  uint32_t f = firstValue(info), t = lastValue(info);
  uint32_t table = newLabel();
  loadByte(info);
  if (kind == Ranged::JUMPTABLE) {
    if (f != 0) {
      cg_printf("\taddlw\t-%u\n", f);
      cg_printf("\tskipc\ngoto %sl%u\n", p, info->defaultLabel);
    }
    asmoptOff();
    longDispatch(table);
  } else {
    aboveLast(info);
    asmoptOff();
    if (kind == Ranged::RANGETABLE) {
      if (mr_isEnhanced() && t <= 126)
        cg_printf("\tbrw\n");
      else
        longDispatch(table);
    } else if (mr_isEnhanced()) {
      cg_printf("\tbrw\n");
    } else {
      // An addition to PCL alone would jump with whatever page PCLATH
      // holds and wrap within the 256 words of the table's start: the
      // table is reached through PCLATH, as by the other tables.
      longDispatch(table);
    }
  }
  cg_printf("%sS%u:\n", p, table);
  uint32_t end = kind == Ranged::JUMPTABLE ? 255 : t;
  size_t next = 0;
  for (uint32_t v = f; v <= end; ++v) cg_printf("\tgoto\t%sl%u\n", p, targetOf(info, v, &next));
  cg_printf("\tasmopt pop\n");
}

bool jumptableCost(SwitchInfo *info) { return rangedCost(info, Ranged::JUMPTABLE); }
void jumptableEmit(SwitchInfo *info) { rangedEmit(info, Ranged::JUMPTABLE); }
bool rangetableCost(SwitchInfo *info) { return rangedCost(info, Ranged::RANGETABLE); }
void rangetableEmit(SwitchInfo *info) { rangedEmit(info, Ranged::RANGETABLE); }
bool locatedCost(SwitchInfo *info) { return rangedCost(info, Ranged::LOCATEDRANGE); }
void locatedEmit(SwitchInfo *info) { rangedEmit(info, Ranged::LOCATEDRANGE); }

// ---------------------------------------------------------------------------
// spacedrange: two words per value, the value doubled

bool spacedCost(SwitchInfo *info) {
  if (mr_isBaseline()) return false;
  uint32_t lo = firstValue(info), hi = lastValue(info);
  if (lo != 0) return false;
  bool enhanced = mr_isEnhanced();
  info->instructions = (hi - lo) * 2 + 7 + (enhanced ? 0 : 1);
  info->cycles = 4 + (enhanced ? 0 : 1) + (enhanced && hi <= 126 ? 2 : 4);
  return true;
}

void spacedEmit(SwitchInfo *info) {
  if (mr_isBaseline()) return;
  const char *p = prefix(), *tmp = tempReg();
  uint32_t f = firstValue(info), t = lastValue(info);
  uint32_t table = newLabel();
  loadByte(info);
  aboveLast(info);
  asmoptOff();
  if (mr_isEnhanced())
    cg_printf("\tlslf wreg,w\n");
  else
    cg_printf("\tmovwf %s\naddwf %s,w\n", tmp, tmp);
  if (mr_isEnhanced() && t <= 126)
    cg_printf("\tbrw\n");
  else
    longDispatch(table);
  cg_printf("%sS%u:\n", p, table);
  size_t next = 0;
  for (uint32_t v = f; v <= t; ++v) {
    if (const SwitchCase *c = caseOf(info, v, &next)) {
      cg_printf("\tgoto\t%sl%u\n", p, c->label);
      cg_printf("\tgoto\t%sl%u\t;switch padding\n", p, info->defaultLabel);
    } else {
      cg_printf("\tnop\t;switch padding\n");
      cg_printf("\tgoto\t%sl%u\n", p, info->defaultLabel);
    }
  }
  cg_printf("\tasmopt pop\n");
}

// Fields: name, sizes, requested words, fixed, last, cost, emit, listed,
// inlinable.
const SwitchStrategy strategyTable[] = {
    {"simple_byte", 1, 1u << SW_SIMPLE, 0, 0, simpleCost, simpleEmit, 1, 1},
    {"direct_byte", 1, 1u << SW_DIRECT, 1, 0, directCost, directEmit, 1, 0},
    {"search_byte", 1, 1u << SW_SEARCH, 0, 0, searchCost, searchEmit, 1, 1},
    {"jumptable", 1, 1u << SW_JUMPTABLE, 1, 1, jumptableCost, jumptableEmit, 1, 0},
    {"rangetable", 1, 1u << SW_RANGETABLE, 1, 1, rangetableCost, rangetableEmit, 0, 0},
    {"spacedrange", 1, 1u << SW_SPACEDRANGE, 1, 1, spacedCost, spacedEmit, 0, 0},
    {"locatedrange", 1, 1u << SW_LOCATEDRANGE, 1, 1, locatedCost, locatedEmit, 0, 0},
};

}  // namespace

void mr_registerSwitchStrategies(void) {
  for (const SwitchStrategy &s : strategyTable) switchRegister(&s);
}
