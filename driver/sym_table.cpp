// sym_table: the reader of the linker's symbol file and its queries.
#include "sym_table.h"

#include "alert.h"
#include "hash.h"
#include "inputs.h"
#include "stringcache.h"
#include "vector.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

enum Section { SECTION_SYMBOLS, SECTION_SEGMENTS, SECTION_LOCALS };

// The stores own the records, while both hash tables, the iteration lists and SymtSymbol::psect
// hold bare pointers into them. Everything sits in one object, so assigning a fresh SymtState
// resets it all, filters and iterator positions included.
struct SymtState {
  hash_table *symbols = nullptr;  // name -> SymtSymbol (2777 buckets)
  hash_table *psects = nullptr;   // name -> SymtPsect (277 buckets)
  // Each record is allocated on its own because the hash table keeps its address; growing the
  // vector moves the unique_ptrs but not the records.
  std::vector<std::unique_ptr<SymtSymbol>> symbolStore;
  std::vector<std::unique_ptr<SymtPsect>> psectStore;
  std::vector<SymtFunction> functions;
  std::vector<SymtSegment> segments;
  uint64_t functionsTotal = 0;
  Section section = SECTION_SYMBOLS;
  // after reading: the symbol names in the table's order, and the psects
  std::vector<const char *> keys;
  std::vector<SymtPsect *> psectList;
  // iterations
  size_t symbolPos = 0;
  int symbolState = SYMT_ITER_IDLE;
  symt_filter filter = nullptr;
  const char *psectFilter = nullptr;
  size_t psectPos = 0;
  int psectState = SYMT_ITER_IDLE;
  SymtPsectView view{};
};
SymtState symt;

// The null checks let every query run before symt_init or after symt_free, when each name is
// simply unknown.
SymtSymbol *findSymbol(const char *name) {
  if (!symt.symbols || !name) return nullptr;
  return static_cast<SymtSymbol *>(hash_lookup(symt.symbols, name));
}

SymtPsect *findPsect(const char *name) {
  if (!symt.psects || !name) return nullptr;
  return static_cast<SymtPsect *>(hash_lookup(symt.psects, name));
}

// strtoull stops at the first character that is not a hex digit and gives 0 when there is none, so
// a malformed word raises no error.
uint64_t hexValue(const std::string &text) { return strtoull(text.c_str(), nullptr, 16); }

// An optional "-" and hexadecimal digits only (at least one), after
// optional white space.
bool isAdjustment(const std::string &text) {
  size_t i = 0;
  while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && text[i] == '-') ++i;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (!isxdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// Expects text that isAdjustment accepted. The sign is skipped by hand and applied after the
// conversion: "-10" converts "10" to 16 and returns -16.
int64_t adjustment(const std::string &text) {
  size_t i = text.find_first_not_of(" \t");
  bool negative = i != std::string::npos && text[i] == '-';
  uint64_t v = strtoull(text.c_str() + (negative ? i + 1 : 0), nullptr, 16);
  return negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
}

// Finds the psect or creates it with zero bounds and the class of the symbol at hand. The record
// keeps the psectName pointer as its name and hash key, so the string must live as long as the
// table.
SymtPsect *psectBound(const char *psectName, const SymtSymbol &sym) {
  SymtPsect *p = findPsect(psectName);
  if (!p) {
    symt.psectStore.push_back(std::make_unique<SymtPsect>());
    p = symt.psectStore.back().get();
    *p = SymtPsect{psectName, 0, 0, 0, sym.cls, 0, SYMT_BOUND_NONE};
    if (!hash_insert(symt.psects, p->name, p)) {
      alert_plain("Error (update_psects): couldn't add psect (%s)", psectName);
      return nullptr;
    }
  }
  return p;
}

// The third character of the name picks the bound and the rest names the psect: "__Ltext" sets the
// low bound of "text". Setting sym.psect here also makes finishReading leave this symbol alone.
void boundSymbol(SymtSymbol &sym) {
  const char *n = sym.name;
  char kind = n[2];
  SymtPsect *p = psectBound(cache_string(n + 3), sym);
  sym.adjust = 0;
  sym.psect = p;
  if (!p) return;
  if (kind == 'L') {
    p->low = sym.value;
    p->space = sym.space;
    // The bounds may come in either order. With __Htext = 0x200 first, size holds 0x200 until
    // __Ltext = 0x80 turns it into 0x180; with the low bound first, the high branch does the
    // subtraction. The bounds field records which one came first.
    if (p->bounds == SYMT_BOUND_HIGH) p->size = p->size - p->low;
    if (p->bounds == SYMT_BOUND_NONE) p->bounds = SYMT_BOUND_LOW;
  } else if (kind == 'H') {
    if (p->bounds == SYMT_BOUND_LOW)
      p->size = sym.value - p->low;
    else
      p->size = sym.value;
    if (p->bounds == SYMT_BOUND_NONE) p->bounds = SYMT_BOUND_HIGH;
  } else {
    p->base = sym.value;
  }
}

void symbolLine(const char *line) {
  std::vector<std::string> t = split_words(line, " \t\n\r");
  if (t.empty()) return;
  const char *name = cache_string(t[0].c_str());
  // The first definition wins: a repeated name is reported and dropped before it can change a
  // psect bound or add a function a second time.
  if (findSymbol(name)) {
    alert_plain("Error (process_line): symbol (%s) redefined in file", name);
    return;
  }
  symt.symbolStore.push_back(std::make_unique<SymtSymbol>());
  SymtSymbol &sym = *symt.symbolStore.back();
  sym = SymtSymbol{name, t.size() > 1 ? hexValue(t[1]) : 0, 0, nullptr, 0, nullptr};
  size_t clsAt = 2;
  // The adjustment word is optional, so the third word is tested before the class is read. "CODE"
  // has an O, which is no hex digit, so it is taken as the class and the space follows it; after
  // "-10" both move one word further.
  if (t.size() > 2 && isAdjustment(t[2])) {
    sym.adjust = adjustment(t[2]);
    clsAt = 3;
  }
  if (t.size() > clsAt) sym.cls = cache_string(t[clsAt].c_str());
  if (t.size() > clsAt + 1)
    sym.space = static_cast<uint32_t>(strtoul(t[clsAt + 1].c_str(), nullptr, 10));
  hash_insert(symt.symbols, sym.name, &sym);
  // This runs after the class and space are filled in, because boundSymbol copies them into the
  // psect.
  if (!strncmp(name, "__L", 3) || !strncmp(name, "__H", 3) || !strncmp(name, "__B", 3))
    boundSymbol(sym);
  else if (!strncmp(name, "__end_of", 8))
    symt.functions.push_back({cache_string(name + 8), sym.cls, 0, sym.value, 0, 0});
}

// Needs at least one word in t, the name; missing numeric words count as 0.
void segmentLine(const std::vector<std::string> &t) {
  auto field = [&](size_t i) { return i < t.size() ? t[i] : std::string(); };
  SymtSegment s{};
  s.name = cache_string(t[0].c_str());
  uint64_t start = hexValue(field(1)), end = hexValue(field(2));
  s.start = start;
  // The end address is inclusive: 0x100 to 0x1FF gives a size of 0x100.
  s.size = end - start + 1;
  s.name2 = t.size() > 3 ? cache_string(t[3].c_str()) : nullptr;
  s.hex = hexValue(field(4));
  s.dec = strtoull(field(5).c_str(), nullptr, 10);
  symt.segments.push_back(s);
}

// Needs all lines read, since a symbol may precede the bounds of its psect and an "__end_of" line
// may precede its function's start symbol. The lists and the total are rebuilt from scratch, so a
// further read does not count earlier functions twice.
void finishReading() {
  symt.keys.clear();
  vector *keys = hash_keys(symt.symbols);
  for (uint32_t i = 0; i < vec_size(keys); ++i)
    symt.keys.push_back(static_cast<const char *>(vec_elementAt(keys, i)));
  vec_destroy(keys);
  symt.psectList.clear();
  vector *values = hash_values(symt.psects);
  for (uint32_t i = 0; i < vec_size(values); ++i)
    symt.psectList.push_back(static_cast<SymtPsect *>(vec_elementAt(values, i)));
  vec_destroy(values);
  for (const char *key : symt.keys) {
    SymtSymbol *sym = findSymbol(key);
    if (sym->psect) continue;
    for (SymtPsect *p : symt.psectList)
      if (p->size != 0 && p->low <= sym->value && sym->value <= p->low + p->size) {
        sym->psect = p;
        break;
      }
  }
  symt.functionsTotal = 0;
  for (SymtFunction &f : symt.functions) {
    // The stored name is what follows "__end_of", so "__end_of_main" looks up "_main" and takes
    // its value as the start.
    const SymtSymbol *start = findSymbol(f.name);
    f.start = start ? start->value : 0;
    f.adjust = start ? start->adjust : 0;
    f.size = f.end - f.start;
    symt.functionsTotal += f.size;
  }
}

}  // namespace

// The tables must be destroyed before the assignment, which overwrites the only pointers to them
// and frees the records.
void symt_free(void) {
  if (symt.symbols) hash_destroy(symt.symbols);
  if (symt.psects) hash_destroy(symt.psects);
  symt = SymtState{};
}

void symt_init(void) {
  symt_free();
  symt.symbols = hash_new(2777, hash_string, hash_stringCompare);
  symt.psects = hash_new(277, hash_string, hash_stringCompare);
}

int symt_read(const char *path) {
  FILE *f = path ? fopen(path, "r") : nullptr;
  if (!f) return 0;
  // Tables are created only when absent, so a second read adds to the first unless symt_init is
  // called between them. A file that cannot be opened leaves the state untouched.
  if (!symt.symbols) symt_init();
  char buffer[1024];
  while (fgets(buffer, sizeof buffer, f)) {
    // The newline is not a separator here, so a heading alone on its line arrives as
    // "%segments\n"; comparing only the prefix accepts it.
    std::vector<std::string> first = split_words(buffer, " \t");
    if (first.empty()) continue;
    if (!strncmp(first[0].c_str(), "%segments", 9)) {
      symt.section = SECTION_SEGMENTS;
      continue;
    }
    if (!strncmp(first[0].c_str(), "%locals", 7)) {
      symt.section = SECTION_LOCALS;
      continue;
    }
    // Lines under "%locals" match neither branch and are ignored.
    if (symt.section == SECTION_SYMBOLS) {
      symbolLine(buffer);
    } else if (symt.section == SECTION_SEGMENTS) {
      std::vector<std::string> t = split_words(buffer, " \t\n\r");
      if (!t.empty()) segmentLine(t);
    }
  }
  fclose(f);
  finishReading();
  return 1;
}

uint32_t symt_symbol_count(void) { return symt.symbols ? hash_count(symt.symbols) : 0; }
bool symt_has_symbol(const char *name) { return findSymbol(name) != nullptr; }

uint64_t symt_symbol_value(const char *name) {
  const SymtSymbol *s = findSymbol(name);
  return s ? s->value : 0;
}

int64_t symt_symbol_adjust(const char *name) {
  const SymtSymbol *s = findSymbol(name);
  return s ? s->adjust : 0;
}

const char *symt_symbol_class(const char *name) {
  const SymtSymbol *s = findSymbol(name);
  return s ? s->cls : nullptr;
}

const char *symt_symbol_psect_name(const char *name) {
  const SymtSymbol *s = findSymbol(name);
  return s && s->psect ? s->psect->name : nullptr;
}

int symt_symbol_psect_cmp(const char *name, const char *psect) {
  const char *own = symt_symbol_psect_name(name);
  if (!own || !psect) return 0;
  // The sign is that of the given name against the symbol's own psect: "bss" against "text" is
  // negative.
  return strcmp(psect, own);
}

bool symt_has_psect(const char *psect) { return findPsect(psect) != nullptr; }
uint32_t symt_psect_count(void) { return symt.psects ? hash_count(symt.psects) : 0; }

uint64_t symt_psect_low(const char *psect) {
  const SymtPsect *p = findPsect(psect);
  return p ? p->low : 0;
}

uint64_t symt_psect_base(const char *psect) {
  const SymtPsect *p = findPsect(psect);
  return p ? p->base : 0;
}

uint64_t symt_psect_size(const char *psect) {
  const SymtPsect *p = findPsect(psect);
  return p ? p->size : 0;
}

const char *symt_psect_class(const char *psect) {
  const SymtPsect *p = findPsect(psect);
  return p ? p->cls : nullptr;
}

bool symt_psect_holds(uint64_t address, const char *psect) {
  const SymtPsect *p = findPsect(psect);
  return p && p->low <= address && address < p->low + p->size;
}

bool symt_has_vector(uint64_t address) {
  char name[20];
  // The address is written in upper-case hex without leading zeros, so 0x1a looks for "vector_1A".
  snprintf(name, sizeof name, "vector_%llX", static_cast<unsigned long long>(address));
  return findSymbol(name) != nullptr;
}

bool symt_has_any_vector_in(uint64_t low, uint64_t high) {
  if (low > high) {
    alert_plain("Error (symt_has_any_vector_in): lo (%llX) must be <= hi (%llX)",
                static_cast<unsigned long long>(low), static_cast<unsigned long long>(high));
    return false;
  }
  for (uint64_t a = low;; ++a) {
    if (symt_has_vector(a)) return true;
    // Testing for the end before the increment lets the loop stop even when high is the largest
    // 64-bit value, where a <= high would hold forever.
    if (a == high) return false;
  }
}

// The state stays RUNNING when the last name is returned and turns DONE only on the following
// call, which returns null. Starting over takes a SYMT_RESET.
const char *symt_iterate(int command) {
  if (command == SYMT_RESET) {
    symt.symbolPos = 0;
    symt.symbolState = SYMT_ITER_IDLE;
    return nullptr;
  }
  if (command != SYMT_NEXT) {
    alert_plain("Unknown iterator command (%d)", command);
    return nullptr;
  }
  symt.symbolState = SYMT_ITER_RUNNING;
  while (symt.symbolPos < symt.keys.size()) {
    const char *name = symt.keys[symt.symbolPos++];
    // The filter is consulted at each step, so changing it in mid-iteration affects only the names
    // still to come.
    if (!symt.filter || symt.filter(name)) return name;
  }
  symt.symbolState = SYMT_ITER_DONE;
  return nullptr;
}

int symt_iter_state(void) { return symt.symbolState; }
void symt_set_filter(symt_filter filter) { symt.filter = filter; }
symt_filter symt_get_filter(void) { return symt.filter; }

namespace {
bool symtInFilterPsect(const char *name) {
  const char *own = symt_symbol_psect_name(name);
  return own && symt.psectFilter && !strcmp(own, symt.psectFilter);
}
}  // namespace

// Replaces whatever filter was set, and null removes it. The iterator position is kept, so reset
// it to see all names of the psect.
void symt_set_psect_filter(const char *psect) {
  symt.psectFilter = psect ? cache_string(psect) : nullptr;
  symt.filter = psect ? symtInFilterPsect : nullptr;
}

const char *symt_psect_filter(void) { return symt.psectFilter; }

// The result points to one shared view that the next successful step overwrites; copy it to keep
// it. The symbol filter plays no part here.
const SymtPsectView *symt_psect_iterate(int command) {
  if (command == SYMT_RESET) {
    symt.psectPos = 0;
    symt.psectState = SYMT_ITER_IDLE;
    return nullptr;
  }
  if (command != SYMT_NEXT) {
    alert_plain("Unknown iterator command (%d)", command);
    return nullptr;
  }
  symt.psectState = SYMT_ITER_RUNNING;
  if (symt.psectPos >= symt.psectList.size()) {
    symt.psectState = SYMT_ITER_DONE;
    return nullptr;
  }
  const SymtPsect *p = symt.psectList[symt.psectPos++];
  symt.view = SymtPsectView{p->name, p->low, p->base, p->size, p->cls, p->space};
  return &symt.view;
}

int symt_psect_iter_state(void) { return symt.psectState; }

const std::vector<SymtFunction> &symt_functions(void) { return symt.functions; }
uint32_t symt_function_count(void) { return static_cast<uint32_t>(symt.functions.size()); }
uint64_t symt_functions_total(void) { return symt.functionsTotal; }
const std::vector<SymtSegment> &symt_segments(void) { return symt.segments; }
