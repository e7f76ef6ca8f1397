// Reading records: length limits, IDENT records and versions, truncated
// inputs, symbol inputs.
#include <gtest/gtest.h>

#include "fixture.h"
#include "lkmain.h"
#include "lkreader.h"
#include "msgids.h"
#include "objspec.h"

namespace {

std::string bytesOf(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += " 00";
  return s;
}

const char kText[] = "ident\npsect text global\ntext text 0 01 02\nstart 0 text\n";

}  // namespace

TEST_F(LinkTest, RecordLengths) {
  // A skipped record type with a body of 509 bytes is accepted; 510 is one
  // too many and the record is dropped.
  std::string ok = object("ok.obj", std::string(kText) + "record 17" + bytesOf(509) + "\nend\n");
  link({"-Ptext=0"}, {ok});
  EXPECT_EQ(0u, messages(msg::object_file_record_too_long)) << all();
  TearDown();
  SetUp();
  std::string big = object("big.obj", std::string(kText) + "record 17" + bytesOf(510) + "\nend\n");
  link({"-Ptext=0"}, {big});
  EXPECT_EQ(1u, count("big.obj: 5: (506) object file record too long: 3+510")) << all();
  EXPECT_EQ(0u, messages(msg::no_end_record_found_inobject_file)) << all();
}

// A truncated input is reported once and not read further.
TEST_F(LinkTest, TruncatedInputs) {
  const struct {
    const char *what;
    const char *tail;
    int number;
    int record;
  } cases[] = {
      {"no END record", "", msg::no_end_record_found_inobject_file, 5},
      {"a header cut short", "bytes 02 00", msg::no_end_record_found_inobject_file, 5},
      {"a body cut short", "header 10 4\nbytes 01 02", msg::end_of_file_encountered, 5},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::string a = object("a.obj", std::string(kText) + c.tail + "\n");
    std::string b = object("b.obj", "ident\npsect text global\ntext text 0 03\nend\n");
    std::vector<ObjRecord> r = link({"-Ptext=0"}, {a, b});
    EXPECT_EQ(1u, messages(c.number)) << all();
    EXPECT_EQ(1u,
              count("a.obj: " + std::to_string(c.record) + ": (" + std::to_string(c.number) + ")"))
        << all();
    EXPECT_EQ(1u, lines().size()) << all();
    // the next input is still read, its piece after the first one's
    std::vector<ObjText> t = texts(r);
    ASSERT_EQ(2u, t.size()) << dump();
    EXPECT_EQ(2u, t[1].offset);
  }
}

TEST_F(LinkTest, MalformedRecordBodies) {
  // A SYM entry whose name runs past the body, a TEXT record too short for
  // its psect name.
  std::string a = object("a.obj", std::string(kText) + "record 4 00 00 00 00 10 00 00 5F 61\n" +
                                      "record 1 00 00 00 00 74 65\nend\n");
  link({"-Ptext=0"}, {a});
  EXPECT_EQ(1u, count("(3080) malformed SYM record")) << all();
  EXPECT_EQ(1u, count("(516) text record has bad length: 6-4-(2+1) < 0")) << all();
}

TEST_F(LinkTest, IdentVersions) {
  const struct {
    const char *first;
    const char *second;
    size_t tooNew;
    size_t mismatches;
  } cases[] = {
      {"ident version=none", "ident", 0, 0},  {"ident version=3.12", "ident", 1, 0},
      {"ident", "ident version=3.12", 0, 0},  {"ident version=4.0", "ident", 1, 0},
      {"ident order=0123,10", "ident", 0, 2}, {"ident order=1023,01", "ident order=0132,01", 0, 4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    TearDown();
    SetUp();
    std::string a = object("a.obj", std::string(c.first) + "\npsect text global\nend\n");
    std::string b = object("b.obj", std::string(c.second) + "\npsect text global\nend\n");
    std::vector<ObjRecord> r = link({"-Ptext=0"}, {a, b});
    EXPECT_EQ(c.tooNew, count("(504) object code version is greater than 3.11")) << all();
    EXPECT_EQ(c.mismatches, messages(msg::ident_records_do_not_match)) << all();
    // The linked object starts with the first IDENT as it was read.
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(OBJ_IDENT, r[0].type);
    std::vector<uint8_t> bytes;
    std::string error;
    objspec_build(std::string(c.first) + "\n", bytes, error);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 3, bytes.end()), r[0].body);
  }
}

// A ".syf" input lends its symbols; its code is not linked.
TEST_F(LinkTest, SymbolInputs) {
  const char spec[] = R"(
ident
psect text global
text text 0 AA BB
reloc 0 0x12 text
sym _vector 0x40 global
end
)";
  std::string syf = object("x.SYF", spec), other = object("x.Syf", spec);
  std::string user = object("u.obj", R"(
ident
psect text global
text text 0 00
reloc 0 0x21 _vector
sym _vector 0 extern|global
start 0 text
end
)");
  std::vector<ObjRecord> r = link({"-Ptext=0"}, {user, syf});
  EXPECT_EQ("", all());
  std::vector<ObjText> t = texts(r);
  ASSERT_EQ(1u, t.size()) << dump();
  EXPECT_EQ((std::vector<uint8_t>{0x40}), t[0].data);
  EXPECT_EQ(INPUT_SYMBOLS, reader_inputKind("x.SYF"));
  EXPECT_EQ(INPUT_SYMBOLS, reader_inputKind("dir.lib/x.syf"));
  EXPECT_EQ(INPUT_OBJECT, reader_inputKind("x.Syf"));
  EXPECT_EQ(INPUT_LIBRARY, reader_inputKind("x.LiB"));
  EXPECT_EQ(INPUT_LIBRARY, reader_inputKind("libc.a"));
  EXPECT_EQ(INPUT_OBJECT, reader_inputKind("lib.a/x"));
  TearDown();
  SetUp();
  other = object("x.Syf", spec);
  r = link({"-Ptext=0"}, {other});
  ASSERT_EQ(1u, texts(r).size());
  EXPECT_EQ((std::vector<uint8_t>{0xAA, 0xBB}), texts(r)[0].data);
}
