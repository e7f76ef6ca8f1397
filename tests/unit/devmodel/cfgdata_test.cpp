// Configuration data: the installed files, the reader and its messages, and
// the programming of settings and words.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "alert.h"
#include "capture.h"
#include "cfgdata.h"
#include "test_support.h"
#include "vector.h"

namespace {

// Any catalogue message without arguments serves as a conditional message.
constexpr int CMSG_NUMBER = 2004;

// The files of the cases lie in a scratch directory of the test process,
// which goes when that process ends.  It is never destroyed before: a
// death test's forked child that ends through exit() would remove it
// under its parent.
std::string fixture_path(const std::string &name) {
  static const ScratchDir *const dir = new ScratchDir;
  return dir->file(name + ".cfgdata");
}

// Writes the text as a configuration data file, makes it the one in use and
// reads it (its messages are captured), then removes the file.
void use_text(const std::string &name, const std::string &text) {
  std::string path = fixture_path(name);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the reader opens it.
  std::ofstream(path) << text;
  cfg_init(path.c_str());
  // Called for its effect, not its result: the data must be read here, because the next line
  // removes the file.
  cfg_is_ready();
  remove(path.c_str());
}

std::string lower(std::string s) {
  // tolower() is undefined for negative arguments other than EOF, and plain char may be signed, so
  // the character goes through unsigned char.
  for (char &c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// One installed device. The name serves twice: in lower case it is the stem of both data files,
// and as it stands it is the suffix of the test name, so it must keep to letters and digits.
struct Device {
  const char *name;
  uint32_t registers;
};

class CfgInstalledData : public MessageCapture, public ::testing::WithParamInterface<Device> {};

// Walks the data from words to settings to values and checks that each level fits into the one
// above, then reads the macro map line by line and looks up what it names. The final check for no
// messages covers the loading as well as all the lookups.
TEST_P(CfgInstalledData, LoadsWithoutMessagesAndMatchesItsMacroMap) {
  const std::string dat = std::string(ZV_STAGE_VERSION_DIR) + "/kor/dat/";
  const std::string stem = lower(GetParam().name);
  cfg_init((dat + "cfgdata/" + stem + ".cfgdata").c_str());
  ASSERT_TRUE(cfg_is_ready());
  EXPECT_EQ(cfg_register_count(), GetParam().registers);

  // Puts the built-in iterator back to the first word; the loop ends when cfg_next_register()
  // returns null.
  cfg_first_register();
  while (cfg_register *r = cfg_next_register()) {
    ASSERT_NE(cfg_get_register_name(r), nullptr);
    uint64_t used = 0;
    for (uint32_t i = 0; i < cfg_setting_count(r); i++) {
      auto *s = static_cast<cfg_setting *>(vec_elementAt(cfg_register_settings(r), i));
      // Bits of the setting outside its word would survive this mask. A setting 30 in a word with
      // mask FF leaves 0.
      EXPECT_EQ(s->mask & ~r->mask, 0u) << cfg_get_setting_name(s);
      EXPECT_EQ(used & s->mask, 0u) << "settings of one word do not share bits";
      // Collects the bits taken so far. With settings C and 30, the second is tested against 0xC,
      // which gives 0, and the sum becomes 0x3C; a third setting with mask 8 would then fail.
      used |= s->mask;
      EXPECT_GT(cfg_value_count(s), 0u) << cfg_get_setting_name(s);
      for (uint32_t j = 0; j < cfg_value_count(s); j++) {
        auto *v = static_cast<cfg_value *>(vec_elementAt(s->values, j));
        // Values are stored at their place in the word, not shifted down to bit 0, so they can be
        // held against the mask of the setting directly.
        EXPECT_EQ(v->value & ~s->mask, 0u)
            << cfg_get_setting_name(s) << "=" << cfg_get_value_name(v);
      }
    }
  }

  // Every macro of the map names a setting and a value of the data.
  std::ifstream map(dat + "cfgmap/" + stem + ".cfgmap");
  ASSERT_TRUE(map.good());
  std::string line;
  unsigned macros = 0;
  while (std::getline(map, line)) {
    if (line.empty() || line[0] == '#') continue;
    macros++;
    // Without a colon, find() returns npos and the line is skipped below, but it has already been
    // counted as a macro.
    size_t colon = line.find(':'), eq = line.find('=');
    if (colon == std::string::npos) continue;  // a macro that programs nothing
    ASSERT_NE(eq, std::string::npos) << line;
    // For "X:FOSC=HS" the colon is at 1 and the equals sign at 6, so the setting is the 4
    // characters from 2, "FOSC", and the value is the rest from 7, "HS".
    std::string setting = line.substr(colon + 1, eq - colon - 1), value = line.substr(eq + 1);
    cfg_setting *s = cfg_find_setting(setting.c_str());
    ASSERT_NE(s, nullptr) << line;
    EXPECT_NE(cfg_find_value(s, value.c_str()), nullptr) << line;
  }
  // An empty map would pass the loop without a single check, so at least one macro is demanded.
  EXPECT_GT(macros, 0u);
  EXPECT_TRUE(lines().empty()) << all();
}

// The number beside each name is the count of configuration words expected in its data file. The
// function at the end turns the name into the test suffix, which has to be unique within the
// suite.
INSTANTIATE_TEST_SUITE_P(Devices, CfgInstalledData,
                         ::testing::Values(Device{"18F1A32", 11}, Device{"18F2A64", 11},
                                           Device{"18F3K64", 11}, Device{"18F4X128", 12},
                                           Device{"16F84A", 1}, Device{"16F2A08", 1},
                                           Device{"16F1E20", 2}, Device{"12F1B10", 1},
                                           Device{"10F1B02", 1}),
                         [](const auto &info) { return std::string(info.param.name); });

class CfgVectoredDevice : public MessageCapture {};

TEST_F(CfgVectoredDevice, VectorTableSettingIsOnWhenErased) {
  // The chip information names MVECEN=1 as the setting that enables the
  // vector table of the 18F4X128; erased, the table is on.
  cfg_init((std::string(ZV_STAGE_VERSION_DIR) + "/kor/dat/cfgdata/18f4x128.cfgdata").c_str());
  // There is no cfg_is_ready() call before this one, so the lookup itself has to bring the data
  // in.
  cfg_setting *s = cfg_find_setting("MVECEN");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(cfg_setting_value(s), 1u);
  // Compares fields after they are moved down to bit 0, so ON is 1 wherever the bit lies in the
  // word.
  EXPECT_EQ(cfg_field_value(s, cfg_find_value(s, "ON")->value), 1u);
  EXPECT_EQ(cfg_field_value(s, cfg_find_value(s, "OFF")->value), 0u);
}

// ---------------------------------------------------------------------------

class CfgReader : public MessageCapture {};

TEST_F(CfgReader, WordWithoutNames) {
  // The name list at the end of a CWORD record is optional. Such a word can be found by address,
  // while its name is null.
  use_text("unnamed", "CWORD:FFF:1F:1F\n");
  cfg_register *r = cfg_find_register(0xFFF);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->mask, 0x1Fu);
  EXPECT_EQ(r->value, 0x1Fu);
  EXPECT_EQ(r->state, CFG_UNPROG);
  EXPECT_EQ(cfg_find_register_by_name("CONFIG"), nullptr);
  EXPECT_EQ(cfg_get_register_name(r), nullptr);
  EXPECT_TRUE(lines().empty()) << all();
}

TEST_F(CfgReader, SettingAndValueNames) {
  // Covers the freedoms of the format: comment lines, empty lines and lines of blanks are skipped,
  // and numbers are hexadecimal with or without 0x. Names form a comma list whose first entry is
  // the main one, and descriptions lose the blanks around them but keep further colons.
  use_text("names",
           "# comment\n\n   \t\nCWORD:0x2007:3FFF:3FFF:CONFIG,CONFIG1\n"
           "CSETTING:C:FOSC,OSC:  Oscillator  \nCVALUE:4:HS:HS oscillator: 1:4 divider\n");
  cfg_setting *s = cfg_find_setting("FOSC");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(cfg_find_setting("OSC"), s);
  EXPECT_STREQ(s->description, "Oscillator");
  cfg_value *hs = cfg_find_value(s, "HS");
  ASSERT_NE(hs, nullptr);
  EXPECT_EQ(hs->value, 4u);
  EXPECT_STREQ(hs->description, "HS oscillator: 1:4 divider");
  // The mask C begins at bit 2, so the stored value 4 reads as 4 >> 2 = 1.
  EXPECT_EQ(cfg_field_value(s, 4), 1u);
  EXPECT_EQ(cfg_setting_value(s), 3u) << "the default 3FFF has both bits of the field set";
  EXPECT_EQ(cfg_find_register_by_name("CONFIG1"), cfg_find_register(0x2007));
  EXPECT_STREQ(cfg_get_register_name(cfg_find_register(0x2007)), "CONFIG");
  EXPECT_TRUE(lines().empty()) << all();
}

TEST_F(CfgReader, SortsRegistersByAddress) {
  // The records stand in the order B, A, C, so the order of the file cannot pass for the sorted
  // one.
  use_text("order", "CWORD:300002:FF:FF:B\nCWORD:300001:FF:FF:A\nCWORD:300003:FF:FF:C\n");
  cfg_sort_registers();
  std::string order;
  cfg_first_register();
  while (cfg_register *r = cfg_next_register()) order += cfg_get_register_name(r);
  EXPECT_EQ(order, "ABC");
}

// One faulty record and the message it must cause. A %P in the message stands for the path of the
// data file, which is known only at run time.
struct BadLine {
  const char *name;
  const char *line;
  const char *message;
};

class CfgReaderErrors : public MessageCapture, public ::testing::WithParamInterface<BadLine> {};

TEST_P(CfgReaderErrors, ReportedAndReadingGoesOn) {
  const std::string base = "CWORD:10:FF:FF:W\nCSETTING:3:S:Setting\nCVALUE:0:A:a\nCVALUE:1:B:b\n";
  use_text(GetParam().name, base + GetParam().line + "\nCWORD:20:FF:FF:LAST\n");
  EXPECT_TRUE(cfg_is_ready());
  EXPECT_NE(cfg_find_register_by_name("LAST"), nullptr) << "the lines after the error are read";
  // Exactly one message: the fault must not set off others in the lines that follow. This is an
  // assertion because lines()[0] is read below.
  ASSERT_EQ(lines().size(), 1u) << all();
  std::string expected = GetParam().message;
  size_t at = expected.find("%P");
  if (at != std::string::npos) expected.replace(at, 2, fixture_path(GetParam().name));
  EXPECT_NE(lines()[0].find(expected), std::string::npos) << lines()[0];
  // Some cases try to define or use Q; a refused record must not leave a setting of that name
  // behind.
  EXPECT_EQ(cfg_find_setting("Q"), nullptr);
}

// The first nine cases are broken in form. The last two are well formed but name a setting or a
// value that does not exist, and so they get a message of their own. In CmsgOddPairs the second S
// has no value to go with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CfgReaderErrors,
    ::testing::Values(
        BadLine{"UnknownType", "CWORDS:30:FF:FF", "Syntax error in \"%P\" line 5"},
        BadLine{"NoColon", "CWORD", "Syntax error in \"%P\" line 5"},
        BadLine{"TypeWithBlanks", "  CWORD :30:FF:FF", "Syntax error in \"%P\" line 5"},
        BadLine{"WordWithoutDefault", "CWORD:30:FF", "Syntax error in \"%P\" line 5"},
        BadLine{"BadNumber", "CWORD:3G:FF:FF", "Syntax error in \"%P\" line 5"},
        BadLine{"SettingWithoutDescription", "CSETTING:4:Q", "Syntax error in \"%P\" line 5"},
        BadLine{"SettingWithoutMask", "CSETTING:0:Q:zero", "Syntax error in \"%P\" line 5"},
        BadLine{"CmsgWithoutNumber", "CMSG:S=A", "Syntax error in \"%P\" line 5"},
        BadLine{"CmsgOddPairs", "CMSG:S=A,S:12", "Syntax error in \"%P\" line 5"},
        BadLine{"CmsgUnknownSetting", "CMSG:Q=A:12",
                "CMSG record (at %P:5) references undefined CSETTING (Q)"},
        BadLine{"CmsgUnknownValue", "CMSG:S=C:12",
                "CMSG record (at %P:5) references undefined CVALUE (C)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CfgReader, RecordsNeedTheirOwner) {
  // Three of the four records are refused: the setting has no word before it, the first value has
  // no setting, and the last value follows a word that has no setting yet. Only the CWORD is kept.
  use_text("owners", "CSETTING:3:S:Setting\nCVALUE:0:A:a\nCWORD:10:FF:FF:W\nCVALUE:0:A:a\n");
  EXPECT_TRUE(cfg_is_ready());
  EXPECT_EQ(count("Syntax error in"), 3u) << all();
  EXPECT_EQ(cfg_find_setting("S"), nullptr);
  EXPECT_EQ(cfg_setting_count(cfg_find_register(0x10)), 0u);
}

TEST_F(CfgReader, MissingFileIsFatal) {
  // The block runs in a child process whose stderr is matched against the pattern, so the
  // capturing callback is taken out there first. The exit(0) is reached only if the error is not
  // fatal, and then the expected code 1 is missed.
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        cfg_init("/nonexistent/dir/x.cfgdata");
        cfg_is_ready();
        exit(0);
      },
      ::testing::ExitedWithCode(1),
      "\\(141\\).*configuration registers data.*/nonexistent/dir/x.cfgdata");
}

TEST_F(CfgReader, LoadingOffSeesNoData) {
  // Loading is switched off for the rest of a process, so in a child.
  use_text("off", "CWORD:10:FF:FF:W\nCSETTING:3:S:Setting\nCVALUE:0:A:a\n");
  // The child works on its own copy of the captured lines, which the parent cannot see. All
  // conditions are therefore tested inside it and passed back through the exit code, 0 or 3.
  EXPECT_EXIT(
      {
        cfg_disable_load();
        bool ok = !cfg_load_enabled() && !cfg_is_ready() && cfg_register_count() == 0 &&
                  cfg_find_setting("S") == nullptr && lines().empty();
        exit(ok ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------

const char *const PROGRAMMING_DATA =
    "CWORD:2007:3FFF:3FFF:CONFIG\n"
    "CSETTING:3:FOSC,OSC:Oscillator\n"
    "CVALUE:0:LP:Low power\nCVALUE:1:XT:Crystal\nCVALUE:2:HS:High speed\n"
    "CSETTING:4:WDTE:Watchdog\nCVALUE:0:OFF:Off\nCVALUE:4:ON:On\n"
    "CWORD:2008:FF:FF:CONFIG2\n"
    "CSETTING:C:BORV:Brown-out voltage\nCVALUE:0:HI:High\nCVALUE:4:MID:Middle\nCVALUE:C:LOW:Low\n"
    "CSETTING:30:PLL:PLL\nCVALUE:0:OFF:Off\nCVALUE:10:ON:On\n"
    "CWORD:2009:FF:FF:CONFIG3\n"
    "CMSG:FOSC=HS,WDTE=OFF:2004\n"
    "CMSG:FOSC=LP:0\n";

// Loads PROGRAMMING_DATA afresh for each test, so every word starts at its default and no setting
// is programmed. The masks and values of that table are the base of the numbers expected below.
class CfgProgramming : public MessageCapture {
 protected:
  void SetUp() override {
    // Must come first: it clears the captured lines and installs the callback that use_text()
    // relies on.
    MessageCapture::SetUp();
    use_text("programming", PROGRAMMING_DATA);
    ASSERT_TRUE(cfg_is_ready());
    // Conditional messages are held back so that tests expecting no output are not disturbed by
    // the CMSG records; a test that wants them passes 0.
    cfg_ignore_cmsgs(1);
  }
  std::vector<std::string> pairs;
  // The callback of cfg_parse_pragma() is a plain function without a context argument, so it
  // reaches the running fixture through this pointer.
  static CfgProgramming *current;
  static void collect(const char *name, const char *value) {
    current->pairs.push_back(std::string(name) + "=" + value);
  }
  std::vector<std::string> parse(std::vector<const char *> tokens) {
    vector *v = vec_new();
    for (const char *t : tokens) vec_add(v, t);
    current = this;
    pairs.clear();
    cfg_parse_pragma(v, collect);
    vec_destroy(v);
    return pairs;
  }
};

CfgProgramming *CfgProgramming::current = nullptr;

TEST_F(CfgProgramming, PragmaTokensBecomePairs) {
  // One pair arrives as a single token, the other spread over three; both forms must give the same
  // result.
  EXPECT_EQ(parse({"FOSC=HS", "WDTE", "=", "OFF"}),
            (std::vector<std::string>{"FOSC=HS", "WDTE=OFF"}));
  EXPECT_TRUE(lines().empty()) << all();

  EXPECT_EQ(parse({"FOSC", "HS"}), std::vector<std::string>{});
  EXPECT_EQ(count(msgno(1361)), 2u) << "one for HS, one at the end: " << all();

  clear();
  // Of the two signs in "==", the first separates name and value and the second is the stray one.
  // The pair is still delivered.
  EXPECT_EQ(parse({"=", "FOSC", "==", "HS"}), (std::vector<std::string>{"FOSC=HS"}));
  EXPECT_EQ(count(msgno(1361)), 2u) << "a stray = before the name and before the value: " << all();

  clear();
  EXPECT_EQ(parse({"WDTE="}), std::vector<std::string>{});
  EXPECT_EQ(count(msgno(1361)), 1u) << all();
}

TEST_F(CfgProgramming, LexerCutsAtEquals) {
  vector *in = vec_new();
  for (const char *t : {"FOSC=HS", "WDTE=", "=", "A==B", "PLAIN"}) vec_add(in, t);
  vector *out = lex_pragma_config(in);
  std::string joined;
  for (uint32_t i = 0; i < vec_size(out); i++)
    joined += std::string(static_cast<const char *>(vec_elementAt(out, i))) + " ";
  // Each equals sign becomes a token of its own and nothing is dropped: "WDTE=" gives two tokens,
  // "A==B" gives four, and "PLAIN" passes unchanged.
  EXPECT_EQ(joined, "FOSC = HS WDTE = = A = = B PLAIN ");
  vec_destroy(in);
  vec_destroy(out);
}

TEST_F(CfgProgramming, ByNameTwiceThenConflict) {
  cfg_setting *s = cfg_program("FOSC", "HS");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->how, CFG_BYNAME);
  EXPECT_EQ(cfg_program("FOSC", "HS"), s);
  EXPECT_TRUE(lines().empty()) << all();
  // HS is 2 in the field with mask 3: 0x3FFF loses its two low bits and gains 2, which makes
  // 0x3FFE.
  EXPECT_EQ(cfg_find_register(0x2007)->value, 0x3FFEu);

  nextLine();
  // OSC is another name of FOSC, so this asks for 1 in a field already programmed to 2.
  cfg_program("OSC", "XT");
  ASSERT_EQ(count(msgno(1389)), 1u) << all();
  EXPECT_EQ(count("setting \"OSC\" with XT (is HS)"), 1u) << all();
  EXPECT_EQ(cfg_setting_value(s), 2u) << "a refused value changes nothing";
  // The setting now goes by the name last used for it, even though the value was refused.
  EXPECT_STREQ(cfg_get_setting_name(s), "OSC");
}

TEST_F(CfgProgramming, ByNumberMatchesValueOrLiteral) {
  // Numbers given as text are field values. 3 moved up to mask C is 0xC, which is LOW, so the
  // setting counts as programmed by name.
  cfg_setting *borv = cfg_program("BORV", "3");
  ASSERT_NE(borv, nullptr);
  EXPECT_EQ(borv->how, CFG_BYNAME);
  EXPECT_STREQ(cfg_get_value_name(borv->cur.value), "LOW");
  EXPECT_TRUE(lines().empty()) << all();

  // 3 moved up to mask 30 is 0x30, and PLL has only the values 0 and 10. The number is kept as a
  // literal, with a message.
  cfg_setting *pll = cfg_program("PLL", "0x3");
  ASSERT_NE(pll, nullptr);
  EXPECT_EQ(pll->how, CFG_LITERAL);
  EXPECT_EQ(pll->cur.literal, 3u);
  EXPECT_EQ(cfg_find_register(0x2008)->value, 0xFFu);
  EXPECT_EQ(count(msgno(1386)), 1u) << all();
  EXPECT_EQ(count("\"PLL\" for register \"CONFIG2\""), 1u) << all();
}

TEST_F(CfgProgramming, WideNumberIsTruncated) {
  // The field has two bits, so 7 & 3 = 3 remains, and that is LOW again.
  cfg_setting *borv = cfg_program("BORV", "7");
  ASSERT_NE(borv, nullptr);
  EXPECT_EQ(count(msgno(1388)), 1u) << all();
  EXPECT_EQ(count("\"BORV\" with 0x7 will be truncated by 0x3"), 1u) << all();
  EXPECT_STREQ(cfg_get_value_name(borv->cur.value), "LOW");
}

TEST_F(CfgProgramming, UnknownSettingOrValue) {
  // The third value does not fit into 64 bits. It is refused like an unknown name, not truncated
  // as 7 was for BORV, and so is the empty text.
  struct {
    const char *name, *value;
  } cases[] = {{"NOSUCH", "ON"}, {"FOSC", "FAST"}, {"FOSC", "0x1FFFFFFFFFFFFFFFF"}, {"FOSC", ""}};
  for (const auto &c : cases) {
    nextLine();
    clear();
    EXPECT_EQ(cfg_program(c.name, c.value), nullptr) << c.name << "=" << c.value;
    EXPECT_EQ(count(msgno(1363)), 1u) << all();
    EXPECT_EQ(count(std::string("(") + c.name + " = " + c.value + ")"), 1u) << all();
  }
  EXPECT_EQ(cfg_find_setting("FOSC")->how, CFG_UNPROG);
}

TEST_F(CfgProgramming, SettingByNameAndLiteral) {
  cfg_setting *wdte = cfg_find_setting("WDTE");
  // An unknown name gives 0 without a message here, whereas cfg_program() reports it. Repeating
  // the same value counts as success.
  EXPECT_EQ(cfg_program_setting_name(wdte, "MAYBE"), 0);
  EXPECT_EQ(cfg_program_setting_name(wdte, "ON"), 1);
  EXPECT_EQ(cfg_program_setting_name(wdte, "ON"), 1);
  EXPECT_TRUE(lines().empty()) << all();

  cfg_setting *pll = cfg_find_setting("PLL");
  EXPECT_EQ(cfg_program_setting_literal(pll, 2), 1);
  EXPECT_EQ(cfg_program_setting_literal(pll, 2), 1);
  // 4 needs three bits and the field has two. This function refuses such a number silently instead
  // of cutting it down.
  EXPECT_EQ(cfg_program_setting_literal(pll, 4), 0) << "wider than the field";
  EXPECT_TRUE(lines().empty()) << all();
  // Fits the field but differs from the 2 already there, so it is a conflict, with a message.
  EXPECT_EQ(cfg_program_setting_literal(pll, 1), 0);
  EXPECT_EQ(count("setting \"PLL\" with 0x1 (is 0x2)"), 1u) << all();
  EXPECT_EQ(cfg_setting_value(pll), 2u);
}

TEST_F(CfgProgramming, WholeWordProgramsItsSettings) {
  cfg_register *r = cfg_find_register_by_name("CONFIG2");
  // 0x1C splits into 0xC under mask C, which is LOW, and 0x10 under mask 30, which is ON.
  EXPECT_EQ(cfg_program_register(r, 0x1C), 1);
  EXPECT_EQ(r->state, CFG_PROGRAMMED);
  EXPECT_EQ(r->value, 0x1Cu);
  cfg_setting *borv = cfg_find_setting("BORV");
  cfg_setting *pll = cfg_find_setting("PLL");
  EXPECT_EQ(borv->how, CFG_BYNAME);
  EXPECT_STREQ(cfg_get_value_name(borv->cur.value), "LOW");
  EXPECT_EQ(pll->how, CFG_BYNAME);
  EXPECT_STREQ(cfg_get_value_name(pll->cur.value), "ON");
  EXPECT_TRUE(lines().empty()) << all();

  nextLine();
  // BORV conflicts and keeps its bits; the rest of the word is taken.
  EXPECT_EQ(cfg_program_register(r, 0x14), 1);
  EXPECT_EQ(count(msgno(1389)), 1u) << all();
  // The second word carries 4 in the BORV bits; these still read 0xC, from the first call.
  EXPECT_EQ(r->value & 0x0C, 0x0Cu);
}

TEST_F(CfgProgramming, WholeWordDefaultFieldsStayUnprogrammed) {
  cfg_register *r = cfg_find_register_by_name("CONFIG2");
  // 0x34 gives BORV 4, which is MID, and PLL 0x30. The latter is the default and has no named
  // value. BORV in the test above also received its default, but that one is named LOW and was
  // counted as programmed.
  EXPECT_EQ(cfg_program_register(r, 0x34), 1);
  EXPECT_STREQ(cfg_get_value_name(cfg_find_setting("BORV")->cur.value), "MID");
  EXPECT_EQ(cfg_find_setting("PLL")->how, CFG_UNPROG) << "bits equal to the default";
  EXPECT_TRUE(lines().empty()) << all();

  nextLine();
  cfg_register *c1 = cfg_find_register_by_name("CONFIG");
  // Wider than the word mask 3FFF, so the two top bits are cut off with a message and the call
  // still succeeds.
  EXPECT_EQ(cfg_program_register(c1, 0xFFFF), 1);
  EXPECT_EQ(count(msgno(1388)), 1u) << all();
  EXPECT_EQ(c1->value, 0x3FFFu);
  EXPECT_EQ(cfg_find_setting("FOSC")->how, CFG_UNPROG) << "3 is the default of the field";
  EXPECT_STREQ(cfg_get_value_name(cfg_find_setting("WDTE")->cur.value), "ON");
}

TEST_F(CfgProgramming, WholeWordDefaultOverProgrammedFieldConflicts) {
  cfg_program("FOSC", "HS");
  cfg_register *c1 = cfg_find_register_by_name("CONFIG");
  // The low bits of 0x3FFB are 3 for FOSC and 0 for WDTE. The 3 is only the default, yet it
  // clashes with the HS programmed before.
  EXPECT_EQ(cfg_program_register(c1, 0x3FFB), 1);
  EXPECT_EQ(count("setting \"FOSC\" with 0x3 (is HS)"), 1u) << all();
  EXPECT_EQ(c1->value, 0x3FFAu) << "FOSC keeps HS, WDTE takes OFF";
  EXPECT_STREQ(cfg_get_value_name(cfg_find_setting("WDTE")->cur.value), "OFF");
}

TEST_F(CfgProgramming, WordWithoutSettings) {
  cfg_register *r = cfg_find_register_by_name("CONFIG3");
  // CONFIG3 has no settings to compare, so the word as a whole remembers its value, and a
  // different one is refused as a conflict.
  EXPECT_EQ(cfg_program_register_text(r, "0x12"), 1);
  EXPECT_EQ(cfg_program_register_text(r, "18"), 1) << "the same value in decimal";
  EXPECT_TRUE(lines().empty()) << all();
  EXPECT_EQ(cfg_program_register_text(r, "0x34"), 0);
  EXPECT_EQ(count("register \"CONFIG3\" with 0x34 (is 0x12)"), 1u) << all();
  EXPECT_EQ(r->value, 0x12u);

  nextLine();
  EXPECT_EQ(cfg_program_register_text(r, "zz"), 0);
  EXPECT_EQ(count("(CONFIG3 = zz)"), 1u) << all();
}

TEST_F(CfgProgramming, ConditionalMessageIssuedOnceWhenAllPairsHold) {
  cfg_ignore_cmsgs(0);
  cfg_program("FOSC", "HS");
  EXPECT_TRUE(lines().empty()) << all();
  cfg_program("WDTE", "OFF");
  // 2004 is the number in the first CMSG record of PROGRAMMING_DATA; the constant and the record
  // have to be changed together.
  EXPECT_EQ(count(msgno(CMSG_NUMBER)), 1u) << all();
  nextLine();
  cfg_program("WDTE", "OFF");
  EXPECT_EQ(count(msgno(CMSG_NUMBER)), 1u) << all();
}

TEST_F(CfgProgramming, ConditionalMessagesSilencedByDefault) {
  cfg_program("FOSC", "HS");
  cfg_program("WDTE", "OFF");
  cfg_program("FOSC", "LP");  // refused; a record with number 0 was not kept either
  EXPECT_EQ(count(msgno(CMSG_NUMBER)), 0u) << all();
}

// The prefix selects the base: 017 is 1 * 8 + 7 = 15. Reading stops at the first character that is
// no digit, so "12abc" is 12. Text without a leading digit, a sign, a leading blank and a number
// beyond 64 bits are refused.
TEST(CfgParseNumber, Bases) {
  struct {
    const char *text;
    bool ok;
    uint64_t value;
  } cases[] = {{"10", true, 10},    {"0x1F", true, 31},
               {"017", true, 15},   {"0", true, 0},
               {"12abc", true, 12}, {"abc", false, 0},
               {"", false, 0},      {"-1", false, 0},
               {" 1", false, 0},    {"99999999999999999999", false, 0}};
  for (const auto &c : cases) {
    uint64_t v = 0;
    EXPECT_EQ(cfg_parse_number(c.text, &v), c.ok) << c.text;
    // The output is compared after success only; the test demands nothing of it on failure.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

}  // namespace
