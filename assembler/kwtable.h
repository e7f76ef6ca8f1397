// kwtable: the keyword-table construction every assembler keyword table and
// the code generator's view of the KOR18 vocabulary share.
//
// A table is written as an array of KwEntry in readable source and searched
// as an open-addressing hash table: the hash of the lower-cased word picks
// the first slot, then slots 1, 4, 9, ... further on (wrapping) until an
// empty slot or a hit.  The main tables also carry a filter bitmap that lets
// most words that are no keyword fail on their first characters.  The slots
// and the bitmap are made from the entry arrays when the program is compiled
// (kw_makeTable).  This header and kwtable.cpp depend on nothing else of the
// tool chain, so that a program without the assembler can search a table.
#ifndef ZV_KWTABLE_H
#define ZV_KWTABLE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

// One keyword.
struct KwEntry {
  const char *kw_name = nullptr;  // lower case
  uint16_t kw_token = 0;    // parser token; for instructions and most directives the node kind
  uint16_t kw_value = 0;    // sub-operation, opcode word, operator code, flag bit, item size
  uint32_t kw_arch = 0;     // architecture bits of the chips that have the instruction; 0: none
  uint32_t kw_written = 0;  // askor18: STATUS bits the instruction writes
  uint32_t kw_read = 0;     // askor18: STATUS bits the instruction reads
  uint8_t kw_format = 0;    // the operand format of an instruction, in the target's numbering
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
  size_t longestName = 0;  // the longest keyword of the table
};

// No keyword is longer than this; kw_makeTable refuses longer names.
enum : size_t { KW_NAME_MAX = 31 };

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
  size_t longestName = 0;

  constexpr KwTable view(uint16_t refusedInPsectFlags = 0) const {
    return KwTable{slots.data(), static_cast<uint32_t>(Slots), filtered ? filter.data() : nullptr,
                   refusedInPsectFlags, longestName};
  }
};

// Places every entry at the first free slot of its probe sequence.  A table
// too small for its entries, or two entries of one name, do not compile.
// The entries are an array, or a constant array built from parts of one.
template <size_t Slots>
constexpr KwHashTable<Slots> kw_makeTable(std::span<const KwEntry> entries, bool filtered) {
  KwHashTable<Slots> t;
  t.filtered = filtered;
  for (uint8_t &b : t.filter) b = 0xFF;
  for (const KwEntry &e : entries) {
    std::string_view name(e.kw_name);
    if (name.size() > KW_NAME_MAX) throw std::logic_error("keyword too long");
    if (name.size() > t.longestName) t.longestName = name.size();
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

// The entry of a lower-case word, or NULL.
const KwEntry *kw_find(const KwTable &table, std::string_view word);
// The entry of a word in any letter case, or NULL.  Words of any length are
// accepted: one longer than every keyword of the table is simply none.
const KwEntry *kw_findAnyCase(const KwTable &table, std::string_view word);

#endif
