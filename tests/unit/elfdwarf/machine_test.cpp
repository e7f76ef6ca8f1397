// Machine selection and the family descriptors: prefixes, processors,
// qualifier letters, registers and the type-size rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "elf.h"
#include "elf_ext.h"
#include "machine.h"
#include "msgids.h"

namespace {

// Checks how one of two machine descriptors is chosen from a processor name or a prefix list, and
// what the query functions then answer for it. The choice lives in the global machine_state, so it
// carries over between calls until that object is replaced. Tests of prefixes, qualifier letters
// and registers therefore select first and query afterwards, while type sizes and extensions are
// read straight from their descriptors. Reports made on the way are collected by the
// MessageCapture base and counted by message number.
class MachineTest : public MessageCapture {
 protected:
  void SetUp() override {
    MessageCapture::SetUp();
    machine_state = MachineState{};
  }
  // Selects afresh for the given -P name and prefix list.
  bool select(const char *processor, const std::vector<const char *> &prefixes) {
    // A selection already made is kept, so without this reset a second call would return true and
    // leave the earlier descriptor in place.
    machine_state = MachineState{};
    machine_state.processor = processor;
    return machine_select(prefixes);
  }
};

TEST_F(MachineTest, SelectionByPrefixesAndProcessor) {
  static const struct {
    const char *processor;
    std::vector<const char *> prefixes;
    const MachineDescriptor *selected;
  } cases[] = {
      {nullptr, {"GLOBOPT", "KOR14"}, &machine_kor},
      {nullptr, {"FAST_DBL", "IEEE_FLT"}, &machine_kor18},
      {"18F2A64", {"KOR14"}, &machine_kor18},  // -P wins whatever the prefixes say
      {"16f84a", {"FAST_DBL"}, &machine_kor},  // case ignored
      {"12F1B10", {}, &machine_kor},
      {"none", {"KOR12E"}, &machine_kor},  // an unknown processor falls back to the prefixes
  };
  for (const auto &c : cases) {
    EXPECT_TRUE(select(c.processor, c.prefixes)) << all();
    EXPECT_EQ(machine_state.selected, c.selected) << (c.processor ? c.processor : "-");
  }
  // Covers the "none" row too: falling back from an unknown processor name is silent.
  EXPECT_TRUE(lines().empty()) << all();
}

TEST_F(MachineTest, PrefixListsMatchingBothOrNeither) {
  // Each of these prefixes is acceptable to both families, so the list fits two descriptors and
  // decides nothing.
  EXPECT_FALSE(select(nullptr, {"GLOBOPT", "IEEE_FLT"}));
  EXPECT_EQ(count(msgno(msg::prefix_list_matched_more_than_one)), 1u) << all();
  EXPECT_EQ(machine_state.selected, nullptr);
  // KOR14 alone leads to one family and FAST_DBL alone to the other. No family has both, so the
  // whole list must fit, not just a part of it.
  EXPECT_FALSE(select(nullptr, {"KOR14", "FAST_DBL"}));
  EXPECT_EQ(count(msgno(msg::prefix_list_did_not_match_any)), 1u) << all();
  EXPECT_FALSE(select("nothing", {"NOSUCH"}));
  // Captured reports add up within a test, so this second failure brings the count to 2.
  EXPECT_EQ(count(msgno(msg::prefix_list_did_not_match_any)), 2u) << all();
}

TEST_F(MachineTest, SelectionRunsOnceAndMakesTheGlobalScope) {
  static int made = 0;
  static const MachineDescriptor *with = nullptr;
  // The hook is set on machine_state directly and machine_select is called without the select()
  // helper, which would wipe it. The lambda captures nothing; it reaches both variables because
  // they are static.
  machine_state.createGlobalScope = [](const MachineDescriptor *m) {
    ++made;
    with = m;
  };
  EXPECT_TRUE(machine_select({"KOR14"}));
  EXPECT_TRUE(machine_select({"FAST_DBL"}));  // already selected: no change
  EXPECT_EQ(made, 1);
  EXPECT_EQ(with, &machine_kor);
  EXPECT_EQ(machine_state.selected, &machine_kor);
}

TEST_F(MachineTest, PrefixSetAndFloatSizes) {
  EXPECT_FALSE(machine_prefix_known("IEEE_FLT"));  // nothing selected yet
  ASSERT_TRUE(select(nullptr, {"FAST_DBL"}));
  EXPECT_EQ(float_size(), 3u);
  EXPECT_EQ(double_size(), 3u);
  EXPECT_TRUE(machine_prefix_known("IEEE_FLT"));
  EXPECT_FALSE(machine_prefix_known("KOR14"));     // the mid-range family's
  EXPECT_FALSE(machine_prefix_known("ieee_dbl"));  // case counts
  EXPECT_TRUE(machine_has_prefix("IEEE_FLT"));
  EXPECT_FALSE(machine_has_prefix("KOR14"));
  // The order of these lines matters: float was 3 bytes before the IEEE_FLT calls and is 4 after
  // them, while double stays at 3.
  EXPECT_EQ(float_size(), 4u);
  EXPECT_EQ(double_size(), 3u);
}

TEST_F(MachineTest, QualifierLetters) {
  static const struct {
    char letter;
    // Expected masks for each family; 0 means the letter has no bits there, as with 'D' for kor18.
    uint32_t kor, kor18;
  } cases[] = {
      {'C', 0x400000, 0x200000},
      {'E', 0x200002, 0x4000002},  // first row with bits
      {'R', 0x40, 0x40},
      {'W', 0x8000, 0x8000},
      {'P', 0x10000, 0x400000},
      {'D', 0x400000, 0},
      {'0', 0, 0},
      {'G', 0, 0},
  };
  for (const auto &c : cases) {
    ASSERT_TRUE(select(nullptr, {"KOR14"}));
    EXPECT_EQ(qualifier_bits(c.letter), c.kor) << c.letter;
    ASSERT_TRUE(select(nullptr, {"FAST_DBL"}));
    EXPECT_EQ(qualifier_bits(c.letter), c.kor18) << c.letter;
  }
}

TEST_F(MachineTest, Registers) {
  ASSERT_TRUE(select(nullptr, {"KOR14"}));
  EXPECT_EQ(machine_kor.registerCount, 21u);
  EXPECT_EQ(register_number("tablreg"), 15);
  EXPECT_EQ(register_number("wreg"), 0);
  EXPECT_EQ(register_number("ltemp0"), 20);
  // An empty name must give -1 and not 0, although register 0 has an empty name when looked up by
  // number.
  EXPECT_EQ(register_number(""), -1);
  EXPECT_EQ(register_number("tblptr"), -1);
  EXPECT_STREQ(register_name(0), "");
  EXPECT_STREQ(register_name(15), "tablreg");
  // The count is one past the last number: with 21 registers, 20 is valid and 21 yields an empty
  // name.
  EXPECT_STREQ(register_name(21), "");
  ASSERT_TRUE(select(nullptr, {"FAST_DBL"}));
  EXPECT_EQ(machine_kor18.registerCount, 17u);
  EXPECT_EQ(register_number("tblptr"), 15);
  EXPECT_STREQ(register_name(16), "prod");
  EXPECT_STREQ(register_name(17), "");
}

TEST_F(MachineTest, EnumSizes) {
  static const struct {
    std::vector<int64_t> values;
    // The expected sign is 1 when some value is negative and 2 otherwise, also for an empty list.
    // With -1 present, 200 no longer fits a signed byte, so the size becomes 2.
    uint32_t size, sign;
  } cases[] = {
      {{-1, 200}, 2, 1}, {{0, 255}, 1, 2}, {{}, 1, 2},        {{-128, 127}, 1, 1},
      {{-129}, 2, 1},    {{256}, 2, 2},    {{-1, 128}, 2, 1},
  };
  for (const auto &c : cases) {
    uint32_t sign = 0;
    EXPECT_EQ(enum_size(c.values, &sign), c.size);
    EXPECT_EQ(sign, c.sign);
  }
}

TEST_F(MachineTest, TypeSizes) {
  // A type is a list running from the innermost element to the outermost, so {c, konst, ptr} is a
  // pointer to a const c.
  const MachTypeElem c{TY_BASIC, 1}, l{TY_BASIC, 4}, ptr{TY_POINTER, 0},
      konst{TY_QUALIFIER, 0x400000}, farq{TY_QUALIFIER, 0x4}, vol{TY_QUALIFIER, 0x2},
      arr10{TY_ARRAY, 10}, fn{TY_FUNCTION, 0}, st{TY_STRUCT, 7};
  static const struct {
    std::vector<MachTypeElem> type;
    uint64_t kor, kor18;
  } cases[] = {
      {{c, konst, ptr}, 2, 2},  // pointer to const
      {{c, farq, ptr}, 2, 2},   // pointer to far
      {{c, vol, ptr}, 1, 2},    // other qualifiers keep one byte
      {{c, ptr}, 1, 2},          {{l, arr10}, 40, 40},
      {{c, ptr, arr10}, 10, 20}, {{st, arr10}, 70, 70},
      {{c, fn}, 0, 0},           {{l, konst}, 0, 0},  // a qualifier at the top
      {{l, konst, arr10}, 0, 0}, {{}, 0, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // An array multiplies its element size: ten pointers take 10 bytes at one byte each and 20 at
    // two.
    EXPECT_EQ(machine_kor.type_size(cases[i].type), cases[i].kor) << i;
    EXPECT_EQ(machine_kor18.type_size(cases[i].type), cases[i].kor18) << i;
  }
  // The basic types differ only in the size of void.
  auto size_of = [](const MachineDescriptor &m, const std::string &name) -> int {
    for (const MachBasicType *t = m.basicTypes; *t->name; ++t)
      if (name == t->name) return static_cast<int>(t->size);
    // Not 0, because 0 is a real size in these tables.
    return -1;
  };
  EXPECT_EQ(size_of(machine_kor, "v"), 2);
  EXPECT_EQ(size_of(machine_kor18, "v"), 0);
  EXPECT_EQ(size_of(machine_kor18, "um"), 3);
  EXPECT_EQ(size_of(machine_kor, "b"), 0);
  EXPECT_EQ(machine_kor.minInstWidth, 1u);
  EXPECT_EQ(machine_kor18.minInstWidth, 2u);
}

TEST_F(MachineTest, ExtensionsByOsAbi) {
  static const struct {
    uint32_t osabi;
    const ElfExtension *ext;
  } cases[] = {
      {0x20, &elf_ext_kor},   {0x21, &elf_ext_kor},  {0x42, &elf_ext_kor18},
      {0x8E, &elf_ext_kor18}, {0, &elf_ext_default},
  };
  for (const auto &c : cases) {
    const ElfExtension *chosen = nullptr;
    // The first extension to claim the value wins, with the default asked last.
    for (const ElfExtension *e : {&elf_ext_kor18, &elf_ext_kor, &elf_ext_default}) {
      if (e->is_for(c.osabi)) {
        chosen = e;
        break;
      }
    }
    EXPECT_EQ(chosen, c.ext) << c.osabi;
    ElfHeader h;
    chosen->set_header(&h);
    EXPECT_EQ(h.e_flags, c.ext == &elf_ext_default ? 0u : 5u);
    EXPECT_EQ(chosen->dwarfSectionType, 7u);
  }
}

}  // namespace
