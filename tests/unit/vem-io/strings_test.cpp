// String literals: the string file, the string-use table, the order of the
// string records and the sharing of tails.
#include "fixture.h"

#include <cstring>

#include "pcode.h"
#include "settings.h"
#include "tree.h"

namespace {

struct literal {
  uint32_t label;
  const char *bytes;
  uint64_t qualifiers;
  bool used;
};

struct pooling_case {
  const char *name;
  std::vector<literal> strings;
  bool no_tails;
  const char *records;
};

class StringPooling : public VemIo, public ::testing::WithParamInterface<pooling_case> {};

void write_literal(const literal &l) {
  tree_node *t = node_new(OP_STRING);
  t->tn_strlab = static_cast<uint16_t>(l.label);
  t->tn_strlen = static_cast<uint16_t>(std::strlen(l.bytes));
  emit_string(t, l.bytes, l.qualifiers);
  if (l.used) mark_string_used(l.label);
  node_free(t);
}

TEST_P(StringPooling, RecordsAtTheEndOfTheFile) {
  const pooling_case &c = GetParam();
  opt_no_string_tails = c.no_tails;
  open_streams();
  std::fputs("[e 1 ]\n", pcode_body);
  for (const literal &l : c.strings) write_literal(l);
  pcode_finish();
  EXPECT_EQ(output(), std::string("[e 1 ]\n") + c.records);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringPooling,
    ::testing::Values(
        pooling_case{"tail_shared",
                     {{3, "abc", 0, true}, {4, "c", 0, true}},
                     false,
                     "[a 3 97 98 ]\n[a 4 99 0 ]\n"},
        pooling_case{"tails_kept_whole_with_V",
                     {{3, "abc", 0, true}, {4, "c", 0, true}},
                     true,
                     "[a 3 97 98 99 0 ]\n[a 4 99 0 ]\n"},
        pooling_case{"equal_strings_smaller_label_first",
                     {{5, "hi", 0, true}, {3, "hi", 0, true}},
                     false,
                     "[a 3 ]\n[a 5 104 105 0 ]\n"},
        pooling_case{"unused_strings_dropped",
                     {{1, "abc", 0, false}, {2, "xyz", 0, true}, {3, "c", 0, true}},
                     false,
                     "[a 2 120 121 122 0 ]\n[a 3 99 0 ]\n"},
        pooling_case{"no_string_used", {{1, "abc", 0, false}, {2, "c", 0, false}}, false, ""},
        pooling_case{
            "single_string_then_empty_line", {{1, "ok", 0, true}}, false, "[a 1 111 107 0 ]\n\n"},
        // Larger qualifier words first, each record carrying its letters.
        pooling_case{"qualifiers_first",
                     {{1, "a", 0, true}, {2, "b", 1, true}},
                     false,
                     "[a 2C 98 0 ]\n[a 1 97 0 ]\n"},
        // A tail is not shared with a string of other qualifiers: the
        // const string's bytes may live in another memory than the other's.
        pooling_case{"tail_not_shared_across_qualifiers",
                     {{1, "abc", 1, true}, {2, "c", 0, true}},
                     false,
                     "[a 1C 97 98 99 0 ]\n[a 2 99 0 ]\n"},
        // Bytes compare as signed values from the end: 0xE9 sorts below 'a'.
        pooling_case{"signed_bytes_from_the_end",
                     {{1, "\xE9", 0, true}, {2, "a", 0, true}},
                     false,
                     "[a 2 97 0 ]\n[a 1 233 0 ]\n"},
        // A string comes right before its own tails, so chains share.
        pooling_case{"chain_of_tails",
                     {{1, "c", 0, true}, {2, "abc", 0, true}, {3, "bc", 0, true}},
                     false,
                     "[a 2 97 ]\n[a 3 98 ]\n[a 1 99 0 ]\n"}),
    [](const ::testing::TestParamInfo<pooling_case> &i) { return std::string(i.param.name); });

TEST_F(VemIo, StringFileEntriesAreCounted) {
  open_streams();
  write_literal({1, "abcd", 0, false});
  write_literal({2, "", 0, false});
  EXPECT_EQ(pcode_string_count(), 2u);
  EXPECT_EQ(pcode_string_longest(), 5u);
}

TEST_F(VemIo, StringUseTableGrowsForLargeLabels) {
  open_streams();
  write_literal({40000, "x", 0, true});
  write_literal({2, "y", 0, true});
  mark_string_used(1);
  pcode_finish();
  EXPECT_EQ(output(), "[a 2 121 0 ]\n[a 40000 120 0 ]\n");
}

}  // namespace

namespace {

// Records written to the output while the unit is read come first, then
// the body as written, then the string records.
TEST_F(VemIo, FinalAssemblyOrder) {
  open_streams();
  emit_header(pcode_out);
  std::fputs("[e :U 1 ]\n", pcode_body);
  emit_pragma(pcode_out, "s text=%s", "t");
  tree_node *t = node_new(OP_STRING);
  t->tn_strlab = 1;
  t->tn_strlen = 1;
  emit_string(t, "z", 0);
  emit_tree(t, pcode_body);
  std::fputc('\n', pcode_body);
  node_free(t);
  pcode_finish();
  EXPECT_EQ(output(),
            "Version 3.2 MORVEN Software Intermediate Code\n"
            "[p s text=t ]\n"
            "[e :U 1 ]\n"
            ":s 1\n"
            "[a 1 122 0 ]\n\n");
}

}  // namespace
