// keywords: the keyword tables of the assembler language and their lookup,
// and the check that an instruction exists on the selected chip.
//
// Each assembler has its own tables (mnemonics, directives, operators,
// register words, psect flags, OPT controls, ASMOPT words, LIST options),
// written as arrays of KwEntry.  A table is searched as an open-addressing
// hash table: the hash of the lower-cased word picks the first slot, then
// slots 1, 4, 9, ... further on (wrapping) until an empty slot or a hit.
// The main tables also carry a filter bitmap that lets most words that are
// no keyword fail on their first characters.  The slots and the bitmap are
// made from the entry arrays when the program is compiled (kw_makeTable).
#ifndef ZV_KEYWORDS_H
#define ZV_KEYWORDS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

// One keyword.
struct KwEntry {
  const char *kw_name;  // lower case
  uint16_t kw_token;    // parser token; for instructions and most directives the node kind
  uint16_t kw_value;    // sub-operation, opcode word, operator code, flag bit, item size
  uint32_t kw_arch;     // architecture bits of the chips that have the instruction; 0: none
  uint32_t kw_written;  // askor18: STATUS bits the instruction writes
  uint32_t kw_read;     // askor18: STATUS bits the instruction reads
};

// A searchable table: its slots (NULL for an empty slot) and, for a main
// table, the filter bitmap (bit i of the byte for character c is set when
// no keyword has c at position i, for positions 0 to 7).
struct KwTable {
  const KwEntry *const *slots = nullptr;
  uint32_t slotCount = 0;
  const uint8_t *filter = nullptr;
  // A token that kw_lookup refuses while the flags of a PSECT directive are
  // read (the CONFIG directive, so that a psect may be called "config").
  uint16_t refusedInPsectFlags = 0;
};

// The hash of a lower-cased word: h = ((h & 0xFFFF) >> 2) + c * 512.
constexpr uint32_t kw_hash(std::string_view word) {
  uint32_t h = 0;
  for (char ch : word)
    h = ((h & 0xFFFF) >> 2) + static_cast<uint32_t>(static_cast<unsigned char>(ch)) * 512;
  return h;
}

// The slots and filter of one table, made at compile time.
template <size_t Slots>
struct KwHashTable {
  std::array<const KwEntry *, Slots> slots{};
  std::array<uint8_t, 128> filter{};
  bool filtered = false;

  constexpr KwTable view(uint16_t refusedInPsectFlags = 0) const {
    return KwTable{slots.data(), static_cast<uint32_t>(Slots), filtered ? filter.data() : nullptr,
                   refusedInPsectFlags};
  }
};

// Places every entry at the first free slot of its probe sequence.  A table
// too small for its entries, or two entries of one name, do not compile.
template <size_t Slots, size_t N>
constexpr KwHashTable<Slots> kw_makeTable(const KwEntry (&entries)[N], bool filtered) {
  KwHashTable<Slots> t;
  t.filtered = filtered;
  for (uint8_t &b : t.filter) b = 0xFF;
  for (const KwEntry &e : entries) {
    std::string_view name(e.kw_name);
    for (size_t i = 0; i < name.size() && i < 8; ++i)
      t.filter[static_cast<unsigned char>(name[i]) & 127] &= static_cast<uint8_t>(~(1u << i));
    size_t first = (kw_hash(name) & 0xFFFF) % Slots;
    size_t k = 0;
    for (;; ++k) {
      if (k >= Slots) throw std::logic_error("keyword table too small");
      size_t slot = (first + k * k) % Slots;
      if (!t.slots[slot]) {
        t.slots[slot] = &e;
        break;
      }
      if (std::string_view(t.slots[slot]->kw_name) == name)
        throw std::logic_error("keyword entered twice");
    }
  }
  return t;
}

// What the lexer and the parser learn from the lookups.
struct AsmKeywordState {
  uint16_t tokenValue = 0;  // kw_value of the last hit (the next token's value)
  uint32_t lastArch = 0;    // kw_arch of the last instruction keyword found
  bool psectFlags = false;  // set by the lexer while a PSECT directive's flags are read
};
extern AsmKeywordState asm_keywords;

// The entry of a lower-case word, or NULL.
const KwEntry *kw_find(const KwTable &table, std::string_view word);
// Lower-cases the word and searches the table: the token number, or -1.
// A hit sets the token value and remembers a non-zero architecture.
int kw_lookup(std::string_view word, const KwTable &table);
// Error 849 when the selected chip has none of the architecture bits of the
// last instruction keyword; the caller goes on and builds its node.
void instr_arch_check();

#endif
