// midrange_keywords: the vocabulary of the baseline and mid-range assembly
// language.  The main table holds, in this order, `nul`, the operators and
// functions, the radix words, the instructions, the register words and the
// directives; the reverse lookup from a node to its mnemonic depends on that
// order.
#ifndef ZV_MIDRANGE_KEYWORDS_H
#define ZV_MIDRANGE_KEYWORDS_H

#include <cstdint>
#include <span>

#include "kwtable.h"
#include "midrange_tokens.h"

// Architecture masks of the instruction entries.
enum : uint32_t {
  KM_ARCH_ALL = 0xFFFFFFFF,
  KM_ARCH_BASELINE = 1 | 2 | 4,    // KOR12, KOR12E, KOR12IE
  KM_ARCH_MIDRANGE = 8 | 16 | 32,  // KOR14, KOR14E, KOR14EX
  KM_ARCH_ENHANCED = 16 | 32,      // KOR14E, KOR14EX
};

extern const KwTable midrange_mainTable;
extern const KwTable midrange_psectFlagTable;
extern const KwTable midrange_optTable;
extern const KwTable midrange_asmoptTable;
extern const KwTable midrange_listTable;

std::span<const KwEntry> midrange_mainEntries();
std::span<const KwEntry> midrange_psectFlagEntries();

#endif
