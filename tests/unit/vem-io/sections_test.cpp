// Named sections: numbering, the specifier, attaching sections to symbols
// and the section records of the p-code.
#include "fixture.h"

#include "lexer.h"
#include "pcode.h"
#include "sections.h"
#include "stringcache.h"
#include "symtab.h"
#include "types.h"

namespace {

using Sections = VemIo;

// Looking up a known name returns its existing entry, so the second "one" takes no new number.
TEST_F(Sections, NumberedInTheOrderNamesAreMet) {
  section_entry *a = find_section(cache_string("one"));
  section_entry *b = find_section(cache_string("two"));
  EXPECT_EQ(find_section(cache_string("one")), a);
  EXPECT_EQ(a->se_number, 1u);
  EXPECT_EQ(b->se_number, 2u);
  // The lookup also selects the section: "two" was met last as a new name, but finding "one" again
  // made it current once more.
  EXPECT_EQ(section_current, a);
}

// section_take moves section_current into the slot, returns it and leaves nothing current. The
// slot keeps its entry between takes, so the second take replaces "one" with "two" and reports
// 1430, naming both.
TEST_F(Sections, TakingMovesTheCurrentSectionIntoTheSlot) {
  section_entry *slot = nullptr;
  find_section(cache_string("one"));
  EXPECT_EQ(section_take(&slot)->se_number, 1u);
  EXPECT_EQ(section_current, nullptr);
  find_section(cache_string("two"));
  section_take(&slot);
  EXPECT_EQ(slot->se_number, 2u);
  EXPECT_EQ(count(1430), 1u) << all();
  EXPECT_NE(all().find("section redefined from \"one\" to \"two\""), std::string::npos);
  section_take(&slot);  // nothing current: the slot is cleared without a message
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(count(1430), 1u);
}

// A later, different section wins over the earlier one at the cost of message 1430. A symbol that
// may not have a section gets 1431 and its sy_section stays null.
TEST_F(Sections, AttachedOnlyToFileScopeObjectsAndFunctions) {
  section_entry *one = find_section(cache_string("one"));
  section_entry *two = find_section(cache_string("two"));
  symbol *g = declared("g", EXTERN, type_of_basic(TINT));
  section_apply(g, one);
  section_apply(g, nullptr);  // no section keeps the one given before
  EXPECT_EQ(g->sy_section, one);
  section_apply(g, two);
  EXPECT_EQ(g->sy_section, two);
  EXPECT_EQ(count(1430), 1u);
  sym_level = 2;
  symbol *a = declared("a", AUTO, type_of_basic(TINT));
  // The level is back at 0 before section_apply runs, so the refusal has to come from what the
  // symbol itself carries, not from the level at the call.
  sym_level = 0;
  section_apply(a, one);
  EXPECT_EQ(a->sy_section, nullptr);
  EXPECT_EQ(count(1431), 1u) << all();
}

struct name_case {
  const char *name;
  bool valid;
};

class SectionNames : public VemIo, public ::testing::WithParamInterface<name_case> {};

TEST_P(SectionNames, Validity) { EXPECT_EQ(section_name_valid(GetParam().name), GetParam().valid); }

// A dot is refused in "a.b" but accepted after a leading underscore, as in "_a.b".
INSTANTIATE_TEST_SUITE_P(Cases, SectionNames,
                         ::testing::Values(name_case{"text", true}, name_case{"my_data2", true},
                                           name_case{"a.b", false}, name_case{"_a.b", true},
                                           name_case{"", false}, name_case{"1x", false}));

// A message of 0 demands that no line at all is written, and a null current demands that no
// section was selected.
struct specifier_case {
  const char *text;
  int message;
  const char *current;
};

class SectionSpecifier : public VemIo, public ::testing::WithParamInterface<specifier_case> {};

TEST_P(SectionSpecifier, ReadByTheLexer) {
  const specifier_case &c = GetParam();
  source(c.text);
  // The token is TK_SECTION even when the specifier is malformed; errors show only in the messages
  // and in section_current.
  EXPECT_EQ(next_token(), TK_SECTION);
  if (c.message)
    EXPECT_EQ(count(c.message), 1u) << all();
  else
    EXPECT_EQ(lines().size(), 0u) << all();
  if (c.current) {
    ASSERT_NE(section_current, nullptr);
    EXPECT_STREQ(section_current->se_name, c.current);
  } else {
    EXPECT_EQ(section_current, nullptr);
  }
}

// Errors found once the string is read still select the section: 1432 leaves "a.b" current and 194
// leaves "s". With 317 and 318 there is no string to select by.
INSTANTIATE_TEST_SUITE_P(Cases, SectionSpecifier,
                         ::testing::Values(specifier_case{"__section(\"mine\") int", 0, "mine"},
                                           specifier_case{"__section(\"a.b\")", 1432, "a.b"},
                                           specifier_case{"__section x", 317, nullptr},
                                           specifier_case{"__section(5)", 318, nullptr},
                                           specifier_case{"__section(\"s\" x", 194, "s"}));

TEST_F(Sections, RecordWrittenOnceBeforeTheFirstDeclaration) {
  open_streams();
  section_entry *s = find_section(cache_string("fast"));
  symbol *a = declared("a", EXTERN, type_of_basic(TINT), DEFINED);
  symbol *b = declared("b", EXTERN, type_of_basic(TINT), DEFINED);
  // The section is set directly on both symbols, so section_apply plays no part. One x record must
  // serve both v records, which refer to it as @X1.
  a->sy_section = s;
  b->sy_section = s;
  emit_var(a, nullptr);
  emit_var(b, nullptr);
  EXPECT_EQ(output(), "[x X1 fast ]\n");
  EXPECT_NE(body().find("[v _a `i ~T0 @X1 1 e ]"), std::string::npos) << body();
  EXPECT_NE(body().find("[v _b `i ~T0 @X1 1 e ]"), std::string::npos) << body();
}

}  // namespace
