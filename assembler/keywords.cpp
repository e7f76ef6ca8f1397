/*
 * Looks words up in a keyword table and leaves what a hit means in asm_keywords, from which
 * instr_arch_check later judges the last instruction keyword against the selected chip.
 */
#include "keywords.h"

#include "alert.h"
#include "asmstate.h"
#include "msgids.h"

AsmKeywordState asm_keywords;

int kw_lookup(std::string_view word, const KwTable &table) {
  const KwEntry *e = kw_findAnyCase(table, word);
  if (!e) return -1;
  if (asm_keywords.psectFlags && table.refusedInPsectFlags &&
      e->kw_token == table.refusedInPsectFlags)
    return -1;
  // Reached only by an accepted word; a miss or refusal leaves the previous values standing.
  asm_keywords.tokenValue = e->kw_value;
  if (e->kw_arch) asm_keywords.lastArch = e->kw_arch;
  return e->kw_token;
}

void instr_arch_check() {
  if (!chip_has_arch(asm_keywords.lastArch)) alert_msg(msg::illegal_instruction_for_this_processor);
}
