// The psect table shared by the back ends (descriptors made at first use,
// with the table's delta) and the record that decides when a psect
// directive is due.
#include <gtest/gtest.h>

#include "cg_varspace.h"

namespace {

const CgPsectRow rows[] = {
    {.kind = 1, .name = "text%u", .flags = "class=CODE"},
    {.kind = 2, .name = "strings", .flags = nullptr},
};

TEST(PsectTable, DescriptorsByKindMadeOnceWithTheTablesDelta) {
  CgPsectTable table{.rows = rows, .delta = 2, .descriptors = {}};
  EXPECT_EQ(nullptr, psectOfKind(table, 0));
  EXPECT_EQ(nullptr, psectOfKind(table, 3));
  CgPsect *strings = psectOfKind(table, 2);
  ASSERT_NE(nullptr, strings);
  EXPECT_STREQ("strings", strings->pd_name);
  EXPECT_EQ(nullptr, strings->pd_flags);
  EXPECT_EQ(2u, strings->pd_kind);
  EXPECT_EQ(2u, strings->pd_width);
  EXPECT_EQ(2u, strings->pd_delta);
  EXPECT_EQ(strings, psectOfKind(table, 2)) << "a kind keeps its descriptor";
  CgPsect *text = psectOfKind(table, 1);
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ("class=CODE", text->pd_flags);
  EXPECT_NE(text, strings);
}

TEST(PsectSwitch, DueWhenForcedOrWhenPsectNameOrCounterChanges) {
  CgPsect a{}, b{};
  CgPsectSwitch sw;
  struct Case {
    CgPsect *psect;
    const char *name;
    uint32_t counter;
    bool force;
    bool due;
  };
  const Case cases[] = {
      {&a, "text0", 0, false, true},   // the first directive
      {&a, "text0", 0, false, false},  // the same again
      {&a, "text0", 0, true, true},    // forced
      {&a, "text1", 1, false, true},   // the next function's psect
      {&a, "text1", 2, false, true},   // the counter alone moved
      {&b, "text1", 2, false, true},   // another descriptor of that name
      {&b, "text1", 2, false, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.due, psectSwitchDue(sw, c.psect, c.name, c.counter, c.force))
        << c.name << " counter " << c.counter << (c.force ? " forced" : "");
  EXPECT_EQ(&b, sw.lastPsect);
  EXPECT_TRUE(sw.declared.empty()) << "the writer declares the names";
}

}  // namespace
