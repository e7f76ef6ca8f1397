// The listing fix-up: relocatable listings turned into final listings, and
// the names a LISTRELOC record may give.
#include <gtest/gtest.h>

#include <string>

#include "alert.h"
#include "fixture.h"
#include "lklisting.h"
#include "msgids.h"

namespace {

// Fields of 4, 1, 3 and 8 digits; a COND_EXPR that is not 0 hides what
// follows up to one that is 0.
const char kListing[] = R"(
ident
lrtext    1 
lrreloc 2 0 0x32 4 psect:text
lrtext  start:\n   2 
lrreloc 0x1F 0 0x31 1 val:0
lrtext  
lrreloc 0xABC 0 0x32 3 val:0x1000
lrtext  
lrreloc 0x11223344 0 0x34 8 val:1
lrtext \n
cond val:1
lrtext hidden\n
lrreloc 0 0 0x32 4 val:0
cond val:0
lrtext shown\n
end
)";

// Builds the spec of an object with a two-byte psect text and one LISTRELOC record, which names
// the relocatable listing first and the final one second. Both names go in as they stand, so an
// empty one has to be passed as a pair of quotes.
std::string objectSpec(const std::string &rlf, const std::string &listing) {
  return "ident\npsect text global\ntext text 0 00 00\nlistreloc " + rlf + " " + listing +
         "\nstart 0 text\nend\n";
}

}  // namespace

TEST_F(LinkTest, ListingFieldsGetTheirFinalValues) {
  object("x.rlf", kListing);
  std::string obj = object("x.obj", objectSpec("x.rlf", "x.lst"));
  link({"-Ptext=1234h"}, {obj});
  // With text at 0x1234 the first field is 0x1234+2 = 1236. A field keeps only its low digits:
  // 0x1F in one digit gives F, and 0xABC+0x1000 = 0x1ABC in three gives ABC.
  EXPECT_EQ("   1 1236 start:\n   2 F ABC 11223345\nshown\n", readFile(dir + "/x.lst"));
  EXPECT_EQ(0u, alert_errorCount()) << all();
  EXPECT_EQ(0u, alert_warningCount()) << all();
}

// Only the last component of each name is used, in the object's directory.
TEST_F(LinkTest, ListingNamesStayInTheObjectsDirectory) {
  const struct {
    std::string rlf, listing;
  } cases[] = {
      {"/elsewhere/x.rlf", "../../x.lst"},
      {"sub/dir/x.rlf", "/tmp/x.lst"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.listing);
    // gtest calls SetUp and TearDown once per test, so the loop calls them itself between cases
    // and writes the input files afterwards.
    TearDown();
    SetUp();
    // The file is written as plain x.rlf, so a case passes only when the directories in c.rlf are
    // dropped.
    object("x.rlf", kListing);
    std::string obj = object("x.obj", objectSpec(c.rlf, c.listing));
    link({"-Ptext=1234h"}, {obj});
    EXPECT_TRUE(fileExists(dir + "/x.lst"));
    EXPECT_EQ(0u, alert_warningCount()) << all();
  }
}

TEST_F(LinkTest, ListingNamesThatAreRefused) {
  const struct {
    std::string rlf, listing, message;
  } cases[] = {
      {"x.rlf", "..", "(3083) unusable listing file name \"..\"; no listing written"},
      {"x.rlf", "sub/.", "(3083) unusable listing file name \"sub/.\"; no listing written"},
      // (objspec writes "" as the empty name)
      {"x.rlf", "\"\"", "(3083) unusable listing file name \"\"; no listing written"},
      {"dir/", "x.lst", "(3083) unusable listing file name \"dir/\"; no listing written"},
      // The listing would replace the object being read.
      {"x.rlf", "/any/x.obj",
       "(3083) unusable listing file name \"/any/x.obj\"; no listing written"},
      {"missing.rlf", "x.lst", "(524) unable to open list file \""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    TearDown();
    SetUp();
    object("x.rlf", kListing);
    std::string obj = object("x.obj", objectSpec(c.rlf, c.listing));
    link({"-Ptext=1234h"}, {obj});
    // x.rlf is written in every case, so only the names in the record can stop the listing. The
    // last message ends at the opening quote, which keeps the path out of the comparison.
    EXPECT_EQ(1u, count(c.message)) << all();
    EXPECT_FALSE(fileExists(dir + "/x.lst"));
  }
}

TEST_F(LinkTest, NoListingsWithNorlfOrRelocatable) {
  // The same object and x.rlf give a listing in the first test, so its absence here comes from the
  // option.
  for (const char *option : {"--norlf", "-R"}) {
    SCOPED_TRACE(option);
    TearDown();
    SetUp();
    object("x.rlf", kListing);
    std::string obj = object("x.obj", objectSpec("x.rlf", "x.lst"));
    link({option}, {obj});
    EXPECT_FALSE(fileExists(dir + "/x.lst"));
  }
}

TEST(ListingPath, LastComponentInTheInputsDirectory) {
  const struct {
    // A null path marks a name that must be refused. A directory in the name is replaced by that
    // of the input: obj/x.obj with /abs/path/y.lst gives obj/y.lst.
    const char *input, *name, *path;
  } cases[] = {
      {"obj/x.obj", "x.lst", "obj/x.lst"},
      {"obj/x.obj", "/abs/path/y.lst", "obj/y.lst"},
      {"x.obj", "../y.lst", "y.lst"},
      {"/a/b/lib.lib", "m.lst", "/a/b/m.lst"},
      {"x.obj", ".", nullptr},
      {"x.obj", "a/..", nullptr},
  };
  for (const auto &c : cases) {
    std::string path;
    bool ok = listing_path(c.input, c.name, path);
    EXPECT_EQ(c.path != nullptr, ok) << c.name;
    if (c.path) {
      EXPECT_EQ(c.path, path) << c.name;
    }
  }
}
