// The whole chain from C to a p-code library and back: the installed cprep
// and vem compile the sources, the installed libvor puts two of them into a
// p-code library, and the code generator reads it: each module on its own,
// and whole programs through its input reading and library scan.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cgmodel_harness.h"
#include "osdep.h"
#include "pcode.h"

namespace {

struct Entry {
  std::string name;
  std::vector<std::string> defined;
  uint32_t size = 0;
  long offset = 0;
};

uint32_t le(const std::vector<uint8_t> &b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

// The library's directory as the code generator reads it.
std::vector<Entry> directoryOf(const std::string &lib) {
  FILE *f = fopen(lib.c_str(), "rb");
  std::vector<uint8_t> b;
  for (int c; f && (c = fgetc(f)) != EOF;) b.push_back(static_cast<uint8_t>(c));
  if (f) fclose(f);
  std::vector<Entry> out;
  if (b.size() < 4) return out;
  uint32_t dirSize = le(b, 0, 2), count = le(b, 2, 2);
  size_t at = 4;
  long offset = 4 + static_cast<long>(dirSize);
  for (uint32_t m = 0; m < count; ++m) {
    Entry e;
    uint32_t symbols = le(b, at + 2, 2);
    e.size = le(b, at + 4, 4);
    at += 12;
    e.name = reinterpret_cast<const char *>(&b[at]);
    at += e.name.size() + 1;
    for (uint32_t s = 0; s < symbols; ++s) {
      uint8_t kind = b[at++];
      std::string name = reinterpret_cast<const char *>(&b[at]);
      at += name.size() + 1;
      if (kind == 0) e.defined.push_back(name);
    }
    e.offset = offset;
    offset += e.size;
    out.push_back(e);
  }
  return out;
}

TEST(PcodeLibrary, LibvorBuildsWhatTheCodeGeneratorReads) {
  cgtest_setup("18F2A64");
  std::string a =
      cgtest_compile("int counter = 3;\nint next(void) { return ++counter; }\n", "alpha");
  std::string b = cgtest_compile("int twice(int x) { return x + x; }\n", "beta");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  std::string lib = cgtest_tempDir() + "/chain.lpp";
  std::string libvor = ZV_STAGE_VERSION_DIR "/kor/bin/libvor";
  char *argv[] = {libvor.data(), const_cast<char *>("r"), lib.data(), a.data(), b.data(), nullptr};
  ASSERT_EQ(0, osdep_execute(libvor.c_str(), argv));

  // The directory as the code generator's library scan reads it.
  std::vector<Entry> dir = directoryOf(lib);
  ASSERT_EQ(2u, dir.size());
  EXPECT_EQ(a, dir[0].name);
  EXPECT_EQ(b, dir[1].name);
  EXPECT_EQ((std::vector<std::string>{"_counter", "_next"}), dir[0].defined);
  EXPECT_EQ(std::vector<std::string>{"_twice"}, dir[1].defined);

  // Every module read from the library on its own, as the scan reads a
  // wanted one: from its body's offset, no more than its size, descrambled.
  const std::vector<std::vector<std::string>> functions = {{"_next"}, {"_twice"}};
  for (size_t m = 0; m < dir.size(); ++m) {
    SCOPED_TRACE(dir[m].name);
    cgtest_setup("18F2A64");
    FILE *f = fopen(lib.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(0, fseek(f, dir[m].offset, SEEK_SET));
    PcodeInput in = pcodeFileInput(f);
    in.descramble = 1;
    in.left = dir[m].size;
    levelPush();
    readPcode(&in);
    levelPop();
    fclose(f);
    EXPECT_EQ(std::vector<std::string>{}, cgtest_messages());
    EXPECT_EQ(functions[m], cgtest_functionNames());
    EXPECT_EQ(0, in.left);
  }

  // A whole program: the library scan pulls in the modules the program
  // needs, and only those.
  struct {
    const char *source;
    std::vector<std::string> functions;
  } const programs[] = {
      {"extern int next(void);\nint main(void) { return next(); }\n", {"_main", "_next"}},
      {"extern int next(void);\nextern int twice(int);\nint main(void) { return twice(next()); }\n",
       {"_main", "_next", "_twice"}},
      {"int main(void) { return 0; }\n", {"_main"}},
  };
  int n = 0;
  for (const auto &p : programs) {
    SCOPED_TRACE(p.source);
    std::string main = cgtest_compile(p.source, "main" + std::to_string(++n));
    ASSERT_FALSE(main.empty());
    cgtest_setup("18F2A64");
    cgtest_readInputs({main, lib});
    EXPECT_EQ(std::vector<std::string>{}, cgtest_messages());
    EXPECT_EQ(p.functions, cgtest_functionNames());
  }
}

}  // namespace
