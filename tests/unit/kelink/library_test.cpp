// Library search: which modules of an object library a link reads, the
// order warning, p-code modules and malformed libraries.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "alert.h"
#include "fixture.h"
#include "lklibrary.h"
#include "lkreader.h"
#include "msgids.h"
#include "objspec.h"

namespace {

// A module that defines the given global labels and references the given
// names.
std::vector<uint8_t> moduleBytes(const std::vector<std::string> &defines,
                                 const std::vector<std::string> &references) {
  // The labels all sit at 0, because these tests look at which modules are read and not at
  // addresses.
  std::string s = "ident\npsect text global\ntext text 0 00\n";
  for (const std::string &d : defines) s += "sym " + d + " 0 global text\n";
  for (const std::string &r : references) s += "sym " + r + " 0 extern|global\n";
  s += "end\n";
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(objspec_build(s, bytes, error)) << error;
  return bytes;
}

// Adds library files to the link fixture. A test builds a main object and one or more libraries,
// links them, and then looks at the linker's input list or the linked object's symbols to see
// which modules were taken.
class LibraryTest : public LinkTest {
 protected:
  std::string library(const std::string &name, const std::vector<LibraryModuleSpec> &modules) {
    return raw(name, objspec_library(modules));
  }
  // Writes the bytes as they are, so that a test can also supply an empty or damaged library.
  std::string raw(const std::string &name, const std::vector<uint8_t> &bytes) {
    std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string main(const std::vector<std::string> &references) {
    std::string s = "ident\npsect text global\ntext text 0 00\nsym _main 0 global text\n";
    for (const std::string &r : references) s += "sym " + r + " 0 extern|global\n";
    // The START record keeps the missing entry point warning out of the messages.
    return object("main.obj", s + "start 0 text\nend\n");
  }
  // The names of the modules the link read from an input.
  std::vector<std::string> selected(size_t input) const {
    // The index follows the order of the inputs given to link(), and the names follow the order in
    // which the modules were read. The list belongs to the linker's state, so ask before the next
    // reset.
    std::vector<std::string> out;
    for (const auto &m : lk_in.inputs[input].modules) out.push_back(m->name);
    return out;
  }
  bool defined(const std::vector<ObjRecord> &r, const std::string &name) const {
    for (const ObjSymEntry &e : symbols(r))
      if (e.name == name) return true;
    return false;
  }
};

// A chain of modules each needing the next, listed in reverse order of
// need: one module per scan.
std::vector<LibraryModuleSpec> chain(int n) {
  std::vector<LibraryModuleSpec> modules;
  for (int i = n; i >= 1; --i) {
    std::vector<std::string> refs;
    // The last module needs nothing, which ends the chain.
    if (i < n) refs.push_back("_m" + std::to_string(i + 1));
    modules.push_back(
        {"m" + std::to_string(i) + ".obj", moduleBytes({"_m" + std::to_string(i)}, refs)});
  }
  return modules;
}

}  // namespace

// A scan finds only the one module wanted at that moment: reading m1.obj asks for _m2, whose
// module the scan has already passed. Ten modules therefore take ten scans plus a last one that
// finds nothing, 11 in all. That brings the warning, while the 10 scans for nine modules do not.
TEST_F(LibraryTest, BadlyOrderedLibrary) {
  const struct {
    int modules;
    unsigned scans;
    size_t warnings;
  } cases[] = {{10, 11, 1}, {9, 10, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.modules);
    TearDown();
    SetUp();
    std::string m = main({"_m1"});
    std::string lib = library("chain.lib", chain(c.modules));
    link({"-Ptext=0"}, {m, lib});
    EXPECT_EQ(c.scans, library_lastScans);
    EXPECT_EQ(static_cast<size_t>(c.modules), selected(1).size());
    EXPECT_EQ(c.warnings, count("(522) library \"" + lib + "\" is badly ordered")) << all();
    EXPECT_EQ(0u, alert_errorCount()) << all();
  }
}

// The first scan takes a.obj and c.obj. c.obj needs _b, but b.obj was passed before that was
// known, so a second scan reads it last.
TEST_F(LibraryTest, SelectsExactlyTheNeededModules) {
  std::string m = main({"_a", "_c"});
  std::string lib = library("x.lib", {{"a.obj", moduleBytes({"_a"}, {})},
                                      {"b.obj", moduleBytes({"_b"}, {})},
                                      {"unused.obj", moduleBytes({"_d"}, {})},
                                      {"c.obj", moduleBytes({"_c"}, {"_b"})},
                                      // _a is claimed by a.obj already.
                                      {"again.obj", moduleBytes({"_a", "_e"}, {})}});
  std::vector<ObjRecord> r = link({"-Ptext=0"}, {m, lib});
  EXPECT_EQ((std::vector<std::string>{"a.obj", "c.obj", "b.obj"}), selected(1));
  EXPECT_TRUE(defined(r, "_b"));
  EXPECT_FALSE(defined(r, "_d"));
  EXPECT_FALSE(defined(r, "_e"));
  EXPECT_EQ(0u, alert_errorCount()) << all();
}

TEST_F(LibraryTest, ModulesThatAreNotSelected) {
  const struct {
    const char *what;
    bool libraryFirst;
    std::string moduleName;
  } cases[] = {
      {"a library before the objects that need it", true, "a.obj"},
      {"a p-code module", false, "a.vem"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::string m = main({"_a"});
    std::string lib = library("x.lib", {{c.moduleName, moduleBytes({"_a"}, {})}});
    if (c.libraryFirst)
      link({"-Ptext=0"}, {lib, m});
    else
      link({"-Ptext=0"}, {m, lib});
    // In both cases _a stays undefined. The library searched first meets no open reference yet,
    // and the p-code module is passed over although it defines the name.
    EXPECT_EQ(1u, messages(msg::undefined_symbol_499)) << all();
  }
}

TEST_F(LibraryTest, FirstLibraryThatDefinesASymbolSuppliesIt) {
  std::string m = main({"_a"});
  std::string one = library("one.lib", {{"one.obj", moduleBytes({"_a", "_one"}, {})}});
  std::string two = library("two.lib", {{"two.obj", moduleBytes({"_a", "_two"}, {})}});
  // A header of four zero bytes announces a directory of size 0, so there is nothing to select and
  // nothing to complain about.
  std::string empty = raw("empty.lib", {0, 0, 0, 0});
  std::vector<ObjRecord> r = link({"-Ptext=0"}, {m, empty, one, two});
  EXPECT_TRUE(defined(r, "_one"));
  // _two shows whether two.obj was read: once one.obj has supplied _a, no reference is left for
  // the second library to satisfy.
  EXPECT_FALSE(defined(r, "_two"));
  EXPECT_TRUE(selected(1).empty());
  EXPECT_EQ(0u, messages(msg::library_is_badly_ordered)) << all();
  EXPECT_EQ(0u, alert_errorCount()) << all();
}

// Messages about a library module name it as "library(module)".
TEST_F(LibraryTest, MessagePositionNamesTheModule) {
  std::string m = main({"_bad"});
  // The reference to _bad brings this module in, and its other label _bad2 then clashes with the
  // one in other.obj.
  std::vector<uint8_t> bad = moduleBytes({"_bad", "_bad2"}, {});
  std::string lib = library("x.lib", {{"bad.obj", bad}});
  std::string other =
      object("other.obj", "ident\npsect text global\nsym _bad2 1 global text\nend\n");
  link({"-Ptext=0"}, {m, lib, other});
  EXPECT_EQ(1u,
            count("(482) symbol \"_bad2\" is defined more than once in \"" + lib + "(bad.obj)\""))
      << all();
}

TEST_F(LibraryTest, MalformedLibraries) {
  std::vector<uint8_t> good = objspec_library({{"a.obj", moduleBytes({"_a"}, {})}});
  // The directory cut short; a module name that runs to the end of the
  // directory; a header cut short.
  std::vector<uint8_t> cut(good.begin(), good.begin() + 10);
  std::vector<uint8_t> noNul = good;
  noNul.resize(4 + 12 + 5);  // header, fixed part, "a.obj" without its NUL
  // The first two bytes hold the directory size, low byte first. Setting it to 17, the 12 fixed
  // bytes and the 5 of the name, makes the directory end exactly where the NUL should follow.
  noNul[0] = 12 + 5;
  noNul[1] = 0;
  // Two of the header's four bytes.
  std::vector<uint8_t> shortHeader = {4, 0};
  const std::vector<uint8_t> *cases[] = {&cut, &noNul, &shortHeader};
  for (const std::vector<uint8_t> *bytes : cases) {
    TearDown();
    SetUp();
    std::string m = main({"_a"});
    std::string lib = raw("bad.lib", *bytes);
    link({"-Ptext=0"}, {m, lib});
    // All three kinds of damage must end in the same message, given once.
    EXPECT_EQ(1u, messages(msg::unexpected_end_of_file_in_object)) << all();
  }
}
