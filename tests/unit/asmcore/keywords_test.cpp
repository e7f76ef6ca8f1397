// Keyword lookup on a small table built the way the assemblers build theirs,
// and the architecture check of instruction keywords.
#include <gtest/gtest.h>

#include <string>

#include "chipinfo.h"
#include "fixture.h"
#include "keywords.h"

namespace {

enum : uint16_t { TOK_INSN = 271, TOK_CONFIG = 333, TOK_OP = 402, TOK_REG = 341 };

constexpr KwEntry kEntries[] = {
    {"addwf", TOK_INSN, 14, 0xFFFFFFFF, 0, 0},
    {"addwfc", TOK_INSN, 16, CHIP_ARCH_KOR14E | CHIP_ARCH_KOR14EX, 0, 0},
    {"config", TOK_CONFIG, 0, 0xFFFFFFFF, 0, 0},
    {"and", TOK_OP, 1, 0, 0, 0},
    {"w", TOK_REG, 0, 0, 0, 0},
    {"", 321, 8, 0, 0, 0},
};
constexpr auto kTable = kw_makeTable<31>(kEntries, true);
constexpr auto kUnfiltered = kw_makeTable<13>(kEntries, false);

class Keywords : public AsmCoreTest {
 protected:
  const KwTable table = kTable.view(TOK_CONFIG);
};

TEST_F(Keywords, HashOfAWord) {
  EXPECT_EQ(0u, kw_hash(""));
  EXPECT_EQ(uint32_t{'a'} * 512, kw_hash("a"));
  EXPECT_EQ(((('a' * 512u) & 0xFFFF) >> 2) + 'b' * 512u, kw_hash("ab"));
}

TEST_F(Keywords, LookupIgnoresCase) {
  for (const char *word : {"addwf", "ADDWF", "AddWf"}) {
    asm_keywords.tokenValue = 0;
    EXPECT_EQ(TOK_INSN, kw_lookup(word, table)) << word;
    EXPECT_EQ(14, asm_keywords.tokenValue);
  }
  EXPECT_EQ(-1, kw_lookup("_addwf", table));
  EXPECT_EQ(-1, kw_lookup("addwfx", table));
  EXPECT_EQ(-1, kw_lookup("xyz", table));
  EXPECT_EQ(-1, kw_lookup(std::string(900, 'a'), table));  // longer than any keyword
  EXPECT_EQ(321, kw_lookup("", table));
  // The same entries without the filter bitmap, in a table with collisions.
  for (const KwEntry &e : kEntries)
    EXPECT_EQ(&e, kw_find(kUnfiltered.view(), e.kw_name)) << e.kw_name;
}

TEST_F(Keywords, FilterRejectsCharactersNoKeywordHasThere) {
  // No keyword has 'q' at position 0: rejected without hashing.
  EXPECT_TRUE(kTable.filter['q'] & 1);
  EXPECT_FALSE(kTable.filter['a'] & 1);
  EXPECT_FALSE(kTable.filter['c'] & (1 << 5));  // addwfc
  EXPECT_EQ(nullptr, kw_find(table, "qqq"));
}

TEST_F(Keywords, ConfigIsNoKeywordAmongPsectFlags) {
  EXPECT_EQ(TOK_CONFIG, kw_lookup("config", table));
  asm_keywords.psectFlags = true;
  EXPECT_EQ(-1, kw_lookup("config", table));
  EXPECT_EQ(TOK_INSN, kw_lookup("addwf", table));
}

TEST_F(Keywords, ArchitectureCheck) {
  chip_info chip{};
  chip.c_arch = chip_findArch("KOR14");
  ASSERT_NE(nullptr, chip.c_arch);
  asm_settings.chip = &chip;

  kw_lookup("addwf", table);
  kw_lookup("and", table);  // operators leave the remembered architecture alone
  instr_arch_check();
  EXPECT_EQ(0u, messages(849)) << all();

  kw_lookup("addwfc", table);
  instr_arch_check();
  EXPECT_EQ(1u, messages(849)) << all();

  chip.c_arch = chip_findArch("KOR14E");
  nextLine();
  instr_arch_check();
  EXPECT_EQ(1u, messages(849));

  // Without a chip: 814 once per position, and the instruction is illegal.
  asm_settings.chip = nullptr;
  nextLine();
  instr_arch_check();
  instr_arch_check();
  EXPECT_EQ(1u, messages(814));
  EXPECT_EQ(3u, messages(849));
}

}  // namespace
