/*
 * Keeps the symbols of an assembly unit in a chained hash table, finding or creating a record by
 * name and kind. Records and psect parts live in deques that grow only at the end, so the raw
 * pointers held by chains, lists and expressions stay valid. A new record takes the next serial
 * and the current input position; serials later order the symbol sets and break ties in the psect
 * output order. Chains can be unlinked and relinked one record at a time until sort_symbols
 * empties them all into a name-ordered list, after which lookups by name no longer find those
 * records.
 */
#include "symtab.h"

#include <algorithm>
#include <cstring>

#include "alert.h"
#include "asmstate.h"
#include "msgids.h"
#include "stringcache.h"

AsmSymtabState asm_symtab;

// Each byte is added to twice the running hash, so "AB" gives 2 * 65 + 66 = 196. Reading bytes as
// unsigned keeps the result independent of the signedness of char.
uint32_t sym_hash(const char *name) {
  uint32_t h = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p)
    h = *p + 2 * h;
  return h;
}

// The chain head of a name; the bucket array is made on first use.
static AsmSymbol *&bucketOf(const char *name) {
  if (asm_symtab.buckets.empty()) asm_symtab.buckets.assign(SYM_BUCKETS, nullptr);
  // Returned by reference so that callers can replace the chain head in place.
  return asm_symtab.buckets[sym_hash(name) % SYM_BUCKETS];
}

static AsmSymbol *newRecord(const char *name) {
  AsmSymbol &s = asm_symtab.records.emplace_back();
  s.s_name = cache_string(name);
  s.s_serial = asm_symtab.nextSerial++;
  s.s_file = cache_string(asm_input.fileName ? asm_input.fileName : "");
  s.s_line = asm_input.line > 0 ? static_cast<uint64_t>(asm_input.line) : 0;
  return &s;
}

void sym_init() {
  asm_symtab.buckets.assign(SYM_BUCKETS, nullptr);
  // Set before the first entries, so the predefined symbols carry this position instead of a
  // source line.
  asm_input.fileName = "(command line)";
  asm_input.line = 0;

  AsmSymbol *morven = enter_symbol("__MORVEN__", 0);
  morven->s_value = expr_const(1);
  // A new ordinary symbol is undefined and refers to itself; giving it a value means clearing
  // SYM_UNDEFINED as well.
  morven->s_flags = (morven->s_flags & ~SYM_UNDEFINED) | SYM_SELFDEF;

  AsmSymbol *abs = enter_symbol("", SYM_PSECT);
  if (!abs) {
    alert_msg(msg::can_t_enter_abs_psect);
    return;
  }
  // ABS and OVRLD together are what psect_is_absolute tests for.
  abs->s_flags |= SYM_ABS | SYM_OVRLD | SYM_GLOBAL;
  abs->s_value = expr_const(0);
  asm_symtab.absPsect = abs;
  asm_symtab.current = abs;
}

// An existing record comes back unchanged, whatever other bits `flags` holds. For a new ordinary
// symbol those bits are ignored too: it starts as SYM_UNDEFINED alone.
AsmSymbol *enter_symbol(const char *name, uint64_t flags) {
  uint64_t kind = flags & SYM_LOOKUP_KIND;
  if (kind == 0 && asm_settings.crossReference && asm_settings.xrefFile)
    fprintf(asm_settings.xrefFile, "%s %ld\n", name, static_cast<long>(asm_input.line));

  AsmSymbol *&head = bucketOf(name);
  for (AsmSymbol *s = head; s; s = s->s_chain)
    if ((s->s_flags & SYM_LOOKUP_KIND) == kind && strcmp(s->s_name, name) == 0) return s;

  // Counted before the record is made, so the 60493rd entry is fatal. Copies made by copy_symbol
  // use up the same allowance.
  if (++asm_symtab.entered >= SYM_BUCKETS) alert_fatal(msg::too_many_symbols_309);
  AsmSymbol *s = newRecord(name);
  s->s_chain = head;
  head = s;
  asm_symtab.longestName = std::max(asm_symtab.longestName, strlen(name));

  if (kind == 0) {
    s->s_flags = SYM_UNDEFINED;
    s->s_value = expr_symbolRef(s);
    return s;
  }
  s->s_flags = flags;
  if (kind & SYM_PSECT) {
    s->s_flags |= SYM_PSECT;
    AsmPsect &p = asm_symtab.psectParts.emplace_back();
    p.p_number = asm_symtab.psectCount++;
    node_initList(p.p_list, s);
    s->s_psect = &p;
    asm_symtab.psects.push_back(s);
  }
  return s;
}

// Sees ordinary symbols only and, unlike enter_symbol, neither creates a record nor writes a
// cross-reference line.
AsmSymbol *find_symbol(const char *name) {
  if (asm_symtab.buckets.empty()) return nullptr;  // before sym_init
  for (AsmSymbol *s = bucketOf(name); s; s = s->s_chain)
    if ((s->s_flags & SYM_LOOKUP_KIND) == 0 && strcmp(s->s_name, name) == 0) return s;
  return nullptr;
}

// The label is not put into a chain: lookups and sym_forEach miss it, and it does not count
// towards the symbol limit.
AsmSymbol *new_label_symbol() {
  uint64_t n = asm_symtab.labelCounter++;
  AsmSymbol *s = newRecord(cache_printf("L%llu", static_cast<unsigned long long>(n)));
  s->s_labelNumber = n;
  s->s_flags = SYM_UNDEFINED;
  s->s_value = expr_symbolRef(s);
  return s;
}

AsmSymbol *define_absolute(const char *name, int64_t value) {
  AsmSymbol *s = enter_symbol(name, 0);
  s->s_value = expr_const(value);
  s->s_flags = (s->s_flags & ~SYM_UNDEFINED) | SYM_SELFDEF | SYM_GLOBAL;
  if (s->s_refs == 0) s->s_refs = 1;
  return s;
}

// Matches by address, not by name, so another record with the same text stays linked. Walking the
// links themselves makes the chain head no special case.
void unlink_symbol(AsmSymbol *sym) {
  if (asm_symtab.buckets.empty()) return;
  for (AsmSymbol **link = &bucketOf(sym->s_name); *link; link = &(*link)->s_chain) {
    if (*link == sym) {
      *link = sym->s_chain;
      sym->s_chain = nullptr;
      return;
    }
  }
}

// Linking at the head makes this record hide an older one of the same name and kind until it is
// unlinked.
void link_symbol(AsmSymbol *sym) {
  AsmSymbol *&head = bucketOf(sym->s_name);
  sym->s_chain = head;
  head = sym;
}

// The copy is allocated on its own, outside the deque, and keeps the serial of its original. It
// must be released with free_symbol, which in turn must not be given a deque record.
AsmSymbol *copy_symbol(const AsmSymbol *sym) {
  AsmSymbol *copy = new AsmSymbol(*sym);
  copy->s_chain = nullptr;
  asm_symtab.entered++;
  return copy;
}

void free_symbol(AsmSymbol *sym) {
  delete sym;
  if (asm_symtab.entered) asm_symtab.entered--;
}

void sort_symbols() {
  std::vector<AsmSymbol *> all;
  for (AsmSymbol *&head : asm_symtab.buckets) {
    for (AsmSymbol *s = head, *next; s; s = next) {
      // Saved first, because the link is cleared on the next line.
      next = s->s_chain;
      s->s_chain = nullptr;
      all.push_back(s);
    }
    head = nullptr;
  }
  std::stable_sort(all.begin(), all.end(), [](const AsmSymbol *a, const AsmSymbol *b) {
    if (!a->s_name || !b->s_name) return a->s_name && !b->s_name;
    return strcmp(a->s_name, b->s_name) < 0;
  });
  asm_symtab.sorted = std::move(all);
}

// Orders psects so that a "with" target comes before those that name it. If A is with B and B is
// with C, the walk from A gives depths 1, 2 and 3, and the order is C, B, A. At equal depth the
// later-created psect comes first.
std::vector<AsmSymbol *> psect_output_order() {
  std::vector<AsmSymbol *> order = asm_symtab.psects;
  for (AsmSymbol *p : order) p->s_psect->p_withDepth = 0;
  std::vector<AsmSymbol *> walked, cyclic;
  for (AsmSymbol *start : order) {
    walked.clear();
    uint32_t depth = 1;
    for (AsmSymbol *q = start; q && q->s_psect;) {
      // An earlier walk already gave this psect, and so its successors, at least this depth.
      if (q->s_psect->p_withDepth >= depth) break;
      q->s_psect->p_withDepth = depth++;
      walked.push_back(q);
      q = q->s_psect->p_with;
      // Back at the start, or at a psect of this walk: a cycle.  The walk
      // ends there, so that a cycle that does not pass the start psect ends
      // too; each cycle is reported once.
      if (q && std::find(walked.begin(), walked.end(), q) != walked.end()) {
        if (std::find(cyclic.begin(), cyclic.end(), q) == cyclic.end()) {
          cyclic.push_back(q);
          alert_msg(msg::with_psects_are_cyclic);
        }
        break;
      }
    }
  }
  std::stable_sort(order.begin(), order.end(), [](const AsmSymbol *a, const AsmSymbol *b) {
    if (a->s_psect->p_withDepth != b->s_psect->p_withDepth)
      return a->s_psect->p_withDepth > b->s_psect->p_withDepth;
    return a->s_serial > b->s_serial;
  });
  return order;
}

void note_inlined(AsmSymbol *function, AsmSymbol *psect, int64_t value) {
  const char *key = cache_printf("_inlined$%s", function->s_name);
  // A value of 1 is raised to 3 when the psect is marked as called.
  if (value == 1 && psect && psect->s_psect && psect->s_psect->p_called) value = 3;
  for (auto &entry : asm_symtab.inlined) {
    // Compares pointers, which relies on the string cache giving equal texts one address. A later
    // note replaces the earlier value.
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  }
  asm_symtab.inlined.emplace_back(key, value);
}

void define_inlined_symbols() {
  for (const auto &entry : asm_symtab.inlined) define_absolute(entry.first, entry.second);
}

void sym_addRef(AsmSymbol *sym) {
  if (sym->s_refs != UINT32_MAX) sym->s_refs++;
}

// Ordering by serial rather than by address keeps the set's order the same from run to run.
void sym_setInsert(std::vector<AsmSymbol *> &set, AsmSymbol *sym) {
  auto at = std::lower_bound(
      set.begin(), set.end(), sym,
      [](const AsmSymbol *a, const AsmSymbol *b) { return a->s_serial < b->s_serial; });
  if (at == set.end() || *at != sym) set.insert(at, sym);
}

void sym_sigInsert(std::vector<uint16_t> &set, uint16_t signature) {
  auto at = std::lower_bound(set.begin(), set.end(), signature);
  if (at == set.end() || *at != signature) set.insert(at, signature);
}

bool same_placement(const AsmSymbol *a, const AsmSymbol *b) {
  if (!a || !b || !a->s_psect || !b->s_psect) return false;
  bool ma = (a->s_psect->p_optim & 0x100) != 0;
  bool mb = (b->s_psect->p_optim & 0x100) != 0;
  if (ma != mb) return false;
  // Groups matter only when both psects have the bit; without it any two groups match.
  return !ma || a->s_psect->p_group == b->s_psect->p_group;
}
