// The library file operations: reading damaged directories and bodies,
// copying a library entry by entry, the replacement of the old file by the
// new one, the scrambling of p-code modules and the names the key x accepts.
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "lvtest.h"
#include "pcodescramble.h"

namespace {

struct Module {
  std::string name;
  std::vector<std::pair<uint8_t, std::string>> symbols;
  Bytes body;
};

void put16(Bytes &b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A library file of these modules; `countOverride` replaces the header's
// module count when not negative.
Bytes libraryOf(const std::vector<Module> &modules, long countOverride = -1) {
  Bytes dir, bodies;
  for (const Module &m : modules) {
    uint32_t listSize = 0;
    for (const auto &s : m.symbols) listSize += static_cast<uint32_t>(s.second.size() + 2);
    put16(dir, listSize);
    put16(dir, static_cast<uint32_t>(m.symbols.size()));
    put32(dir, static_cast<uint32_t>(m.body.size()));
    put32(dir, 1234567890);
    dir.insert(dir.end(), m.name.begin(), m.name.end());
    dir.push_back(0);
    for (const auto &s : m.symbols) {
      dir.push_back(s.first);
      dir.insert(dir.end(), s.second.begin(), s.second.end());
      dir.push_back(0);
    }
    bodies.insert(bodies.end(), m.body.begin(), m.body.end());
  }
  Bytes lib;
  put16(lib, static_cast<uint32_t>(dir.size()));
  put16(lib, countOverride < 0 ? static_cast<uint32_t>(modules.size())
                               : static_cast<uint32_t>(countOverride));
  lib.insert(lib.end(), dir.begin(), dir.end());
  lib.insert(lib.end(), bodies.begin(), bodies.end());
  return lib;
}

const std::vector<Module> kTwo = {
    {"a.obj", {{0, "_a"}, {6, "_ext"}}, {1, 2, 3, 4, 5}},
    {"b.obj", {}, {6, 7, 8}},
};

class Library : public LibvorTest {
 protected:
  // The entries and symbols of the library as "name: K sym ...".
  std::vector<std::string> listing;
  void list(const std::string &lib) {
    listing.clear();
    open_library(lib, false);
    walk_directory([&](const std::string &name, uint32_t) {
      std::string line = name + ":";
      walk_symbols([&](const std::string &symbol, uint8_t kind) {
        line += " " + std::to_string(kind) + " " + symbol;
      });
      listing.push_back(line);
    });
  }
  // Every entry and body copied into a new library that replaces the old.
  void copy(const std::string &lib) {
    open_library(lib, false);
    open_body_reader();
    create_temp_library();
    walk_directory([](const std::string &, uint32_t) { copy_directory_entry(); });
    rewind_library();
    walk_directory([](const std::string &, uint32_t) { copy_module_body(); });
    finish_library();
  }
  // The files of the test's directory besides the given ones.
  std::vector<std::string> strayFiles(const std::vector<std::string> &known) {
    std::vector<std::string> out;
    DIR *d = opendir(path("").c_str());
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      bool isKnown = false;
      for (const std::string &k : known) isKnown = isKnown || k == n;
      if (!isKnown) out.push_back(n);
    }
    closedir(d);
    return out;
  }
};

TEST_F(Library, ReadsEntriesAndSymbols) {
  std::string lib = file("l.lib", libraryOf(kTwo));
  EXPECT_EQ(-1, run([&] { list(lib); }));
  EXPECT_EQ((std::vector<std::string>{"a.obj: 0 _a 6 _ext", "b.obj:"}), listing);
  EXPECT_EQ(2u, libvor.oldCount);
  // 13 + name length + symbol-list size per entry.
  EXPECT_EQ((13u + 5 + 10) + (13u + 5), libvor.oldDirectorySize);
}

TEST_F(Library, AnEmptyLibraryIsItsHeader) {
  std::string lib = file("e.lib", Bytes{0, 0, 0, 0});
  EXPECT_EQ(-1, run([&] { list(lib); }));
  EXPECT_TRUE(listing.empty());
  EXPECT_EQ(-1, run([&] { copy(lib); }));
  EXPECT_EQ((Bytes{0, 0, 0, 0}), contents(lib));
}

struct DamagedCase {
  const char *what;
  Bytes file;
  int status;
  const char *error;    // %s is the library's path
  bool listed = false;  // read by listing the symbols rather than by copying
};

TEST_F(Library, DamagedLibraries) {
  Bytes cutDirectory = libraryOf(kTwo);
  cutDirectory.resize(4 + 20);
  Bytes cutSymbols = libraryOf({{"a.obj", {{0, "_abc"}}, {}}});
  cutSymbols.resize(cutSymbols.size() - 2);
  Bytes cutBody = libraryOf(kTwo);
  cutBody.pop_back();
  const DamagedCase cases[] = {
      {"a header of two bytes", {0, 0}, 1, "(300) unexpected end of file\n"},
      {"more modules than the directory holds", libraryOf(kTwo, 3), 1,
       "(300) unexpected end of file\n"},
      {"a directory cut inside a name", cutDirectory, 1, "(300) unexpected end of file\n"},
      {"a directory cut inside the symbols", cutSymbols, 1, "(300) unexpected end of file\n"},
      {"a module name longer than 1011 characters", libraryOf({{std::string(1012, 'm'), {}, {}}}),
       6, "Bad object code format: %s: module name too long\n"},
      {"a symbol name longer than 1023 characters",
       libraryOf({{"a.obj", {{0, std::string(1024, 's')}}, {}}}), 6,
       "Bad object code format: %s: symbol name too long\n", true},
      {"a body cut short", cutBody, 6, "Bad object code format: %s: unexpected end of file\n"},
  };
  for (const DamagedCase &c : cases) {
    SCOPED_TRACE(c.what);
    libvor = {};
    libvor.endHook = [](int status) { throw LvEnded{status}; };
    std::string lib = file("d.lib", c.file);
    EXPECT_EQ(c.status, run([&] { c.listed ? list(lib) : copy(lib); }));
    std::string expected = c.error;
    size_t at = expected.find("%s");
    if (at != std::string::npos) expected.replace(at, 2, lib);
    EXPECT_EQ(expected, errors());
    // The failed run left the library as it was and no new file beside it.
    EXPECT_EQ(c.file, contents(lib));
    EXPECT_EQ(std::vector<std::string>{}, strayFiles({"d.lib"}));
  }
}

TEST_F(Library, ACopyIsTheSameLibrary) {
  Bytes original = libraryOf(kTwo);
  std::string lib = file("c.lib", original);
  EXPECT_EQ(-1, run([&] { copy(lib); }));
  EXPECT_EQ("", errors());
  EXPECT_EQ(original, contents(lib));
  EXPECT_EQ(std::vector<std::string>{}, strayFiles({"c.lib"}));
}

TEST_F(Library, TheHeadersDirectorySizeIsMeasuredNotRead) {
  Bytes wrong = libraryOf(kTwo);
  wrong[0] = 0xFF;
  wrong[1] = 0x00;
  std::string lib = file("w.lib", wrong);
  EXPECT_EQ(-1, run([&] { copy(lib); }));
  EXPECT_EQ(libraryOf(kTwo), contents(lib));
}

TEST_F(Library, TheNewLibraryKeepsTheOldOnesPermissionsAndLink) {
  std::string real = file("real.lib", libraryOf(kTwo));
  ASSERT_EQ(0, chmod(real.c_str(), 0640));
  std::string link = path("link.lib");
  ASSERT_EQ(0, symlink("real.lib", link.c_str()));
  EXPECT_EQ(-1, run([&] { copy(link); }));
  struct stat st;
  ASSERT_EQ(0, lstat(link.c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(0, stat(real.c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
  EXPECT_EQ(libraryOf(kTwo), contents(real));
}

TEST_F(Library, AMissingLibrary) {
  EXPECT_EQ(2, run([&] { open_library(path("none.lib"), false); }));
  EXPECT_EQ("Can't open " + path("none.lib") + "\n", errors());
  // Only the key r starts from an empty library; an unreadable one is not
  // taken for a missing one.
  EXPECT_EQ(-1, run([&] { open_library(path("none.lib"), true); }));
  EXPECT_EQ(0u, libvor.oldCount);
  if (geteuid() != 0) {
    libvor = {};
    libvor.endHook = [](int status) { throw LvEnded{status}; };
    std::string unreadable = file("u.lib", libraryOf(kTwo));
    ASSERT_EQ(0, chmod(unreadable.c_str(), 0));
    EXPECT_EQ(2, run([&] { open_library(unreadable, true); }));
  }
}

TEST_F(Library, TheExtensionWarning) {
  EXPECT_EQ(-1, run([&] { open_library(path("new.xyz"), true); }));
  EXPECT_EQ("library file names should have .lib, .lpp or .a extension: " + path("new.xyz") +
                " (warning)\n",
            errors());
  for (const char *name : {"new.lib", "new.lpp", "new.a"}) {
    EXPECT_EQ(-1, run([&] { open_library(path(name), true); }));
    EXPECT_EQ("", errors()) << name;
  }
}

TEST_F(Library, PcodeLibraries) {
  struct {
    const char *name;
    bool vemInput;
    bool pcode;
  } const cases[] = {
      {"x.lpp", false, true}, {"x.lib", true, false}, {"x.a", true, true}, {"x.a", false, false}};
  for (const auto &c : cases) {
    libvor = {};
    libvor.endHook = [](int status) { throw LvEnded{status}; };
    libvor.pcodeInputs = c.vemInput;
    EXPECT_EQ(-1, run([&] { open_library(path(c.name), true); }));
    EXPECT_EQ(c.pcode, libvor.pcode) << c.name;
  }
}

// Scrambles `text` in copy blocks of `block` bytes.
Bytes scrambled(const std::string &text, size_t block) {
  Bytes b(text.begin(), text.end());
  LvScrambler state;
  for (size_t at = 0; at < b.size(); at += block)
    lv_scramble(state, b.data() + at, std::min(block, b.size() - at));
  return b;
}

TEST(Scrambling, TheFirstLineStaysAndTheRestIsScrambled) {
  const std::string header = "Version 3.2 MORVEN Software Intermediate Code\n";
  const std::string body = "[v _a `i ~T0 @X0 1 e ]\n";
  Bytes s = scrambled(header + body, 1024);
  EXPECT_EQ(Bytes(header.begin(), header.end()), Bytes(s.begin(), s.begin() + header.size()));
  // The code generator's reader undoes it with the same table, its counter
  // starting at the first byte after the header line.
  uint8_t counter = 0;
  std::string back;
  for (size_t i = header.size(); i < s.size(); ++i)
    back += static_cast<char>(pcodeScrambleByte(s[i], &counter));
  EXPECT_EQ(body, back);
  EXPECT_EQ(static_cast<uint8_t>(body[0] ^ 1 ^ PCODE_SCRAMBLE_TABLE[1]), s[header.size()]);
}

TEST(Scrambling, TextWithoutANewlineStaysAsItIs) {
  const std::string text = "no line end at all";
  EXPECT_EQ(Bytes(text.begin(), text.end()), scrambled(text, 1024));
}

TEST(Scrambling, AFirstLineEndingAtTheEndOfACopyBlock) {
  // The newline is the last byte of the first 1024-byte block: scrambling
  // starts with the first byte of the next block, with the counter at 1.
  const std::string text = std::string(1023, 'h') + "\n" + std::string(300, 'b');
  Bytes inBlocks = scrambled(text, 1024);
  EXPECT_EQ(scrambled(text, text.size()), inBlocks);
  EXPECT_EQ('\n', inBlocks[1023]);
  EXPECT_EQ(static_cast<uint8_t>('b' ^ 1 ^ PCODE_SCRAMBLE_TABLE[1]), inBlocks[1024]);
  // The counter runs on 8 bits across blocks.
  uint8_t n = static_cast<uint8_t>(257);
  EXPECT_EQ(static_cast<uint8_t>('b' ^ n ^ PCODE_SCRAMBLE_TABLE[n & 31]), inBlocks[1024 + 256]);
}

TEST(ExtractNames, OnlyNamesBelowTheCurrentDirectory) {
  const struct {
    const char *name;
    bool safe;
  } cases[] = {
      {"a.obj", true},     {"sub/a.obj", true},    {"./a.obj", true},   {"a..b.obj", true},
      {"..a/b.obj", true}, {"/etc/passwd", false}, {"../a.obj", false}, {"sub/../../a.obj", false},
      {"sub/..", false},   {"..", false},          {"", false},
  };
  for (const auto &c : cases) EXPECT_EQ(c.safe, lv_safeExtractName(c.name)) << c.name;
}

}  // namespace
