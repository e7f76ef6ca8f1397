// symtab: the assembler's symbol table.
//
// Every name of an assembly unit lives in one table: ordinary symbols
// (labels, EQU and SET symbols, externals, macro names and their formal
// parameters), psects and linker class names.  A name is looked up under
// one of three kinds, so the same text may exist once as each.  A psect is
// a symbol whose record also carries the psect part s_psect; the psect list
// of the unit, in creation order, lies beside the table.
//
// The table is a fixed array of 60493 chains (newest first); iterating it
// runs bucket by bucket.  Records live until the table is reset, except
// the copies that macro expansion makes and frees.
#ifndef ZV_SYMTAB_H
#define ZV_SYMTAB_H

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "asmexpr.h"
#include "nodes.h"

// s_flags bits.
enum : uint64_t {
  SYM_KIND_MASK = 0x0F,  // the object symbol kind of the SYM record
  SYM_GLOBAL = 0x10,
  SYM_PURE = 0x20,  // psects: pure, ovrld, abs, bit, local, note
  SYM_OVRLD = 0x40,
  SYM_ABS = 0x80,
  SYM_PSECT = 0x100,
  SYM_UNDEFINED = 0x200,
  SYM_BIT = 0x400,
  SYM_LOCAL = 0x800,   // psects: local; symbols: named by LOCAL, or kept local for the linker
  SYM_NOTE = 0x1000,   // psects: a note psect
  SYM_MACRO = 0x1000,  // plain symbols: the name is a macro
  SYM_MACROARG = 0x2000,
  SYM_CLASS = 0x8000,
  SYM_EXTERN = 0x10000,
  SYM_GLOBAL_LABEL = 0x20000,  // a global label seen by build_references
  SYM_EQU = 0x40000,
  SYM_FNADDR = 0x80000,
  SYM_FNROOT = 0x100000,
  SYM_SIGNAT = 0x200000,
  SYM_SELFDEF = 0x400000,       // an absolute symbol the assembler defines itself (also SET)
  SYM_MERGED_AWAY = 0x1000000,  // psects: merged into another one by the optimiser
  SYM_FNSIZE = 0x2000000,
  SYM_DABS = 0x40000000,  // defined by a DABS entry
  // The lookup kinds: 0 ordinary symbol, SYM_PSECT, SYM_CLASS.
  SYM_LOOKUP_KIND = SYM_PSECT | SYM_CLASS,
  // Marks that keep a symbol out of the object file.
  SYM_NOT_WRITTEN = SYM_MACRO | SYM_CLASS | SYM_DABS,
};

// The reference count that marks a symbol as staying in use for good.
enum : uint32_t { SYM_REFS_PERMANENT = 32767 };

// The psect part of a symbol record.  Positions are bytes.
struct AsmPsect {
  uint64_t p_start = 0;          // start bound: where the module's content begins
  bool p_startSet = false;       // the start bound has been set (it then only decreases)
  uint64_t p_top = 0;            // highest position reached
  uint64_t p_curr = 0;           // the location counter
  uint64_t p_dataEnd = 0;        // position after the last byte written to the object file
  uint64_t p_size = 0;           // "size="
  uint64_t p_limit = 0;          // "limit=" (askor18)
  uint64_t p_reloc = 0;          // "reloc=" (alignment)
  AsmSymbol *p_class = nullptr;  // "class="
  AsmSymbol *p_with = nullptr;   // "with="
  AsmNodeList p_list;            // the psect's nodes
  uint32_t p_withDepth = 0;      // position in its "with" chain (output order)
  uint32_t p_number = 0;         // creation number among psects, from 0
  uint8_t p_space = 0;           // "space="
  uint8_t p_delta = 0;           // "delta=": bytes per address unit
  uint8_t p_pad = 0;             // "pad=": the size is rounded up to a multiple
  uint8_t p_merge = 0;           // "merge=", "optim="
  uint32_t p_split = 0;          // 0 not given, 1 allowed, 2 forbidden
  uint32_t p_group = 0;          // "group="
  uint8_t p_inline = 0;
  uint8_t p_called = 0;  // called or kept
  uint8_t p_noexec = 0;
  uint8_t p_lowData = 0;       // askor18: the low-data flag
  uint32_t p_optim = 0;        // optimisation bits
  uint32_t p_inlineState = 0;  // 0 not yet known, 1 inlinable, 2 not inlinable
  std::vector<AsmSymbol *> p_classList;
  bool p_nameTooLong = false;  // reported once by the object writer
};

struct AsmSymbol {
  const char *s_name = nullptr;  // interned
  AsmExpr s_value;               // undefined: a reference to itself
  AsmPsect *s_psect = nullptr;   // psects only
  const char *s_file = nullptr;  // the input file when the record was made
  uint64_t s_line = 0;
  AsmSymbol *s_chain = nullptr;  // next record of the same bucket
  AsmNode *s_labelNode = nullptr;
  uint64_t s_flags = 0;
  uint64_t s_labelNumber = 0;  // n of an assembler-made label "L%u"
  uint32_t s_refs = 0;         // uses; SYM_REFS_PERMANENT: in use for good
  uint32_t s_serial = 0;       // creation number over all kinds, from 1
  // Function information of the FN directives.
  uint16_t s_signature = 0;
  uint32_t s_size1 = 0, s_size2 = 0;
  std::vector<AsmSymbol *> s_calls;   // callees, by serial
  std::vector<AsmSymbol *> s_args;    // functions whose areas hold its arguments, by serial
  std::vector<AsmSymbol *> s_breaks;  // call-graph edges not followed, by serial
  std::vector<uint16_t> s_indirSigs;  // signatures called through pointers, ascending
  bool s_walking = false;             // while the object writer follows this symbol's value
};

enum : size_t { SYM_BUCKETS = 60493 };

struct AsmSymtabState {
  std::vector<AsmSymbol *> buckets;  // SYM_BUCKETS chain heads once sym_init ran
  std::deque<AsmSymbol> records;     // the entered records
  std::deque<AsmPsect> psectParts;
  std::vector<AsmSymbol *> psects;  // the psect list, in creation order
  uint64_t entered = 0;             // records counted against the limit
  uint32_t nextSerial = 1;
  uint32_t psectCount = 0;
  uint64_t labelCounter = 0;
  size_t longestName = 0;
  AsmSymbol *absPsect = nullptr;                          // the psect with the empty name
  AsmSymbol *current = nullptr;                           // the current psect
  std::vector<std::pair<const char *, int64_t>> inlined;  // "_inlined$" names and values
  std::vector<AsmSymbol *> sorted;                        // after sort_symbols
};
extern AsmSymtabState asm_symtab;

// The chain hash of a name and its bucket.
uint32_t sym_hash(const char *name);

void sym_init();
// Finds or makes the record of `name` under the kind in flags & SYM_LOOKUP_KIND.
AsmSymbol *enter_symbol(const char *name, uint64_t flags);
AsmSymbol *find_symbol(const char *name);
AsmSymbol *new_label_symbol();
AsmSymbol *define_absolute(const char *name, int64_t value);
void unlink_symbol(AsmSymbol *sym);
void link_symbol(AsmSymbol *sym);
AsmSymbol *copy_symbol(const AsmSymbol *sym);
void free_symbol(AsmSymbol *sym);
void sort_symbols();
std::vector<AsmSymbol *> psect_output_order();
void note_inlined(AsmSymbol *function, AsmSymbol *psect, int64_t value);
void define_inlined_symbols();

// Calls fn for every record in the table's iteration order: bucket by
// bucket, or by name once sort_symbols has gathered the records.
template <typename Fn>
void sym_forEach(Fn fn) {
  if (!asm_symtab.sorted.empty()) {
    for (AsmSymbol *s : asm_symtab.sorted) fn(s);
    return;
  }
  for (AsmSymbol *head : asm_symtab.buckets)
    for (AsmSymbol *s = head; s; s = s->s_chain) fn(s);
}

inline bool sym_isPsect(const AsmSymbol *s) { return (s->s_flags & SYM_PSECT) != 0; }
inline bool sym_isUndefined(const AsmSymbol *s) { return (s->s_flags & SYM_UNDEFINED) != 0; }
// Whether the symbol's value is a reference to the symbol itself.
inline bool sym_refersToSelf(const AsmSymbol *s) {
  return s->s_value.v_rtype == EXPR_SYMBOL && s->s_value.v_sym == s;
}
// Both abs and ovrld: addresses in it are final.
inline bool psect_is_absolute(const AsmSymbol *p) {
  return (p->s_flags & (SYM_ABS | SYM_OVRLD)) == (SYM_ABS | SYM_OVRLD);
}

// Both psects exist and are placed alike: the same mintvg bit and, with
// it, the same group.
bool same_placement(const AsmSymbol *a, const AsmSymbol *b);

// One more use; the count saturates instead of wrapping.
void sym_addRef(AsmSymbol *sym);
// Adds a symbol to a set ordered by serial (no duplicates).
void sym_setInsert(std::vector<AsmSymbol *> &set, AsmSymbol *sym);
void sym_sigInsert(std::vector<uint16_t> &set, uint16_t signature);

#endif
