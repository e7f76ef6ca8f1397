#include "keywords.h"

#include "alert.h"
#include "asmstate.h"
#include "msgids.h"

AsmKeywordState asm_keywords;

// The longest word that is looked up; longer words are no keyword.
enum : size_t { KW_WORD_MAX = 800 };

const KwEntry *kw_find(const KwTable &table, std::string_view word) {
  if (!table.slotCount) return nullptr;
  if (table.filter) {
    for (size_t i = 0; i < word.size() && i < 8; ++i)
      if (table.filter[static_cast<unsigned char>(word[i]) & 127] & (1u << i)) return nullptr;
  }
  uint32_t first = (kw_hash(word) & 0xFFFF) % table.slotCount;
  for (uint32_t k = 0; k < table.slotCount; ++k) {
    const KwEntry *e = table.slots[(first + static_cast<uint64_t>(k) * k) % table.slotCount];
    if (!e) return nullptr;
    if (word == e->kw_name) return e;
  }
  return nullptr;
}

int kw_lookup(std::string_view word, const KwTable &table) {
  if (word.size() >= KW_WORD_MAX) return -1;
  char lower[KW_WORD_MAX];
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const KwEntry *e = kw_find(table, std::string_view(lower, word.size()));
  if (!e) return -1;
  if (asm_keywords.psectFlags && table.refusedInPsectFlags &&
      e->kw_token == table.refusedInPsectFlags)
    return -1;
  asm_keywords.tokenValue = e->kw_value;
  if (e->kw_arch) asm_keywords.lastArch = e->kw_arch;
  return e->kw_token;
}

void instr_arch_check() {
  if (!chip_has_arch(asm_keywords.lastArch)) alert_msg(msg::illegal_instruction_for_this_processor);
}
