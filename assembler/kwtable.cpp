/*
 * Searches tables built by kw_makeTable, repeating its hash and its probe order, so that a stored
 * word is met before an empty slot.
 */
#include "kwtable.h"

const KwEntry *kw_find(const KwTable &table, std::string_view word) {
  if (!table.slotCount) return nullptr;
  if (table.filter) {
    for (size_t i = 0; i < word.size() && i < 8; ++i)
      if (table.filter[static_cast<unsigned char>(word[i]) & 127] & (1u << i)) return nullptr;
  }
  uint32_t first = (kw_hash(word) & 0xFFFF) % table.slotCount;
  for (uint32_t k = 0; k < table.slotCount; ++k) {
    // The square is taken in 64 bits, as k * k could pass 32; from first = 5 the probes are 5, 6,
    // 9, 14, modulo the slot count.
    const KwEntry *e = table.slots[(first + static_cast<uint64_t>(k) * k) % table.slotCount];
    if (!e) return nullptr;
    if (word == e->kw_name) return e;
  }
  return nullptr;
}

const KwEntry *kw_findAnyCase(const KwTable &table, std::string_view word) {
  // A word longer than every keyword is none; the others fit the buffer.
  if (word.size() > table.longestName || word.size() > KW_NAME_MAX) return nullptr;
  char lower[KW_NAME_MAX];
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return kw_find(table, std::string_view(lower, word.size()));
}
