/*
 * Runs the whole outlining pass on object files built in a scratch directory and checks the
 * printed text, the list of rewritten files and the symbol values in the result. Most tests go
 * through run(), which sets the global options and verbosity, captures stdout around
 * zeptest::outline and then resets both globals. The last test calls zeptest::outline itself on
 * files stored in the source tree, because there only the error text matters.
 */
#include <gtest/gtest.h>

#include "pa/CommandLine.h"
#include "pa/PAElf.h"
#include "zep_model.h"
#include "zepfixture.h"

namespace op = zepfx::op;

namespace {

// Four functions sharing one profitable sequence (with short calls).
zepfx::Object sharing(const std::string &section = ".text") {
  zepfx::Object o;
  zepfx::Section &text = o.section(section);
  for (unsigned i = 0; i < 4; ++i) {
    // Only the first word differs from function to function; the other five are the same in all
    // four. Six words make 12 bytes, so f3 starts at offset 36.
    text.words(
        {op::ldi(16 + i, i), op::add(1, 2), op::eor(3, 1), op::add(4, 3), op::mov(5, 4), op::ret});
    o.function("f" + std::to_string(i), section, i * 12, 12);
  }
  return o;
}

struct PassRun {
  std::string out;
  std::vector<std::string> rewritten;
  std::vector<std::string> copies;
};

// The lists in removed run parallel to inputs: the third one names the sections taken out of the
// third object. The options are reset at the end so that functions ignored by one test do not stay
// ignored in the next.
PassRun run(const zepfx::ScratchDir &d, const std::vector<std::string> &inputs, bool verbose,
            const std::vector<std::vector<std::string>> &removed = {},
            const std::vector<std::string> &ignoredFunctions = {}) {
  PassRun r;
  pa::verboseOutput = verbose;
  pa::options.paIgnoreFunction = ignoredFunctions;
  testing::internal::CaptureStdout();
  r.copies = zeptest::outline(d.path, inputs, {"shortcall"}, &r.rewritten, removed);
  r.out = testing::internal::GetCapturedStdout();
  pa::verboseOutput = false;
  pa::options = {};
  return r;
}

TEST(PaPass, SkippedSections) {
  zepfx::ScratchDir d;
  zepfx::Object noFunctions;
  noFunctions.section(".text").words({op::add(1, 2), op::ret});
  noFunctions.sectionSymbol(".text");
  zepfx::writeFile(d / "nofn.o", noFunctions.image());
  zepfx::Object empty;
  empty.section(".text");
  empty.function("e", ".text", 0, 0);
  zepfx::writeFile(d / "empty.o", empty.image());
  zepfx::writeFile(d / "removed.o", sharing().image());
  // Each input is skipped for another reason: a section symbol alone does not count as a function,
  // a section without bytes holds no instructions, and the third object has its .text listed as
  // removed. Nothing is then left to offer to the search.
  PassRun r = run(d, {d / "nofn.o", d / "empty.o", d / "removed.o"}, true, {{}, {}, {".text"}});
  EXPECT_NE(r.out.find("/nofn.o(.text) - does not have any function symbols\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("/empty.o(.text) - not an instruction section\n"), std::string::npos);
  EXPECT_NE(r.out.find("/removed.o(.text) - section discarded by linker\n"), std::string::npos);
  EXPECT_NE(r.out.find("No instructions specified, no outlining will be done.\n"),
            std::string::npos);
  EXPECT_TRUE(r.rewritten.empty());
}

TEST(PaPass, QuietRunThatOutlinesNothing) {
  zepfx::ScratchDir d;
  zepfx::Object o;
  o.section(".text").words({op::add(1, 2), op::ret});
  o.function("f", ".text", 0, 4);
  zepfx::writeFile(d / "a.o", o.image());
  PassRun r = run(d, {d / "a.o"}, false);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.rewritten.empty());
  // The copy exists even when nothing is outlined, and must then equal the input byte for byte.
  EXPECT_EQ(zepfx::readFile(r.copies[0]), zepfx::readFile(d / "a.o"));
}

TEST(PaPass, UnknownRelocationTypeIsAWarning) {
  zepfx::ScratchDir d;
  zepfx::Object o = sharing();
  // The relocation sits on the first instruction of f0, outside the shared sequence, so outlining
  // still goes ahead after the warning, which is printed even without verbose output.
  o.reloc(".text", 0, 200, "f0");
  zepfx::writeFile(d / "a.o", o.image());
  PassRun r = run(d, {d / "a.o"}, false);
  EXPECT_NE(r.out.find("Warning: unrecognized relocation type: 200 in object " + d.path + "/"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.rewritten.size(), 1u);
}

TEST(PaPass, IgnoredAndDisabledFunctionsTakeNoPart) {
  zepfx::ScratchDir d;
  zepfx::Object o = sharing();
  // f3 jumps through IJMP: its control flow cannot be followed
  zepfx::Section &text = o.sections[0];
  // Words are stored low byte first, hence 0x09 before 0x94.
  text.data[3 * 12 + 10] = 0x09;  // the RET of f3 becomes IJMP (0x9409)
  text.data[3 * 12 + 11] = 0x94;
  zepfx::writeFile(d / "a.o", o.image());
  PassRun r = run(d, {d / "a.o"}, true, {}, {"f0", "f1"});
  // only f2 is left: one occurrence, nothing to outline
  EXPECT_NE(r.out.find("insns: 5 (considered: 5, unique: 5), seqs: 0"), std::string::npos) << r.out;
  EXPECT_TRUE(r.rewritten.empty());
}

TEST(PaPass, LabelsAndLeadingCodeMoveWithTheCode) {
  zepfx::ScratchDir d;
  zepfx::Object o;
  zepfx::Section &text = o.section(".text");
  text.words({op::nop, op::nop});  // code before the first function symbol
  for (unsigned i = 0; i < 4; ++i) {
    text.words(
        {op::ldi(16 + i, i), op::add(1, 2), op::eor(3, 1), op::add(4, 3), op::mov(5, 4), op::ret});
    o.function("f" + std::to_string(i), ".text", 4 + i * 12, 12);
  }
  // a global label of no type on f3's last instruction, and a pointer to it
  o.symbols.push_back({"label", zepfx::kNotype, zepfx::kGlobal, ".text", 4 + 3 * 12 + 10, 0, 0});
  // The two bytes of data hold the pointer, so the label is also the target of a relocation from a
  // section without code.
  o.section(".data", zepfx::kProgbits, zepfx::kAlloc | zepfx::kWrite, 1).data = {0, 0};
  o.reloc(".data", 0, 5, "label");
  zepfx::writeFile(d / "a.o", o.image());
  PassRun r = run(d, {d / "a.o"}, false);
  ASSERT_EQ(r.rewritten.size(), 1u);
  pa::ElfFile f(r.copies[0].c_str(), 1);
  std::map<std::string, uint64_t> values;
  pa::forEachSymbol(f.object(), [&](const pa::SymbolEntry &e) { values[e.name] = e.sym.st_value; });
  // four occurrences of 8 bytes became 2-byte calls: 6 bytes each
  EXPECT_EQ(values["f3"], 4u + 3 * 12 - 3 * 6);
  // f3 moves from 40 to 22, as three occurrences lie before it. The label moves from 50 to 26,
  // because the occurrence inside f3 comes before it too.
  EXPECT_EQ(values["label"], 4u + 3 * 12 + 10 - 4 * 6);
}

}  // namespace

namespace {

// Inputs that once broke the run: a damaged section-name index and code
// behind a function.  Each ends with the tool's own error or succeeds.
TEST(PaPass, DamagedInputsEndCleanly) {
  // The second text is the expected error; an empty one means that the run must succeed.
  const std::pair<const char *, const char *> cases[] = {
      {"shstrndx-zero.o", "No section name string table"},
      {"gap-function.o", ""},
  };
  for (auto [name, error] : cases) {
    zepfx::ScratchDir d;
    zepfx::writeFile(d / "in.o", zepfx::readFile(std::string(ZV_TEST_SOURCE_DIR) +
                                                 "/unit/zep-pa/regress/" + name));
    testing::internal::CaptureStdout();
    std::string got = zeptest::errorOf([&] { zeptest::outline(d.path, {d / "in.o"}, {}); });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(got, error) << name;
  }
}

}  // namespace
