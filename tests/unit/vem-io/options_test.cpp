// The command line: file arguments, every option and the settings it
// changes, unknown options, and the name of the cross-reference file.
#include "fixture.h"

#include <unistd.h>

#include <cstring>
#include <functional>

#include "alert.h"
#include "attributes.h"
#include "cmode.h"
#include "html.h"
#include "intspec.h"
#include "lexer.h"
#include "options.h"
#include "protos.h"
#include "qualifiers.h"
#include "settings.h"

namespace {

using Options = VemIo;

// Runs parse_options on a command line built from args and passes on its result. The program name
// is added here, so a case lists just the words after it; parse({"-B", "a.pre"}) gives argc 3.
bool parse(std::vector<std::string> args) {
  // The file arguments are kept as pointers into argv: the words live on
  // until the next parse, so that the checks after a parse can read them.
  static std::vector<std::string> words;
  // Holds pointers into the buffers of words, so it is rebuilt on each call, after words has its
  // final contents. A later insertion could move the strings and leave these pointers dangling.
  static std::vector<char *> argv;
  words = std::move(args);
  // The name goes in before any pointer is taken, because inserting at the front shifts the other
  // strings.
  words.insert(words.begin(), "vem");
  argv.clear();
  for (std::string &a : words) argv.push_back(a.data());
  // The closing null follows the C convention for argv. It is not counted: argc comes from words,
  // which has one element fewer than argv.
  argv.push_back(nullptr);
  return parse_options(static_cast<int>(words.size()), argv.data());
}

// The expected file names after a parse. A null field means that the setting must still be null,
// not that it is left unchecked.
struct file_case {
  std::vector<std::string> args;
  const char *input;
  const char *output;
  const char *strings;
};

class FileArguments : public VemIo, public ::testing::WithParamInterface<file_case> {};

// Makes a null name printable, so a failed comparison shows "(none)" beside the other name.
const char *or_null(const char *s) { return s ? s : "(none)"; }

// Checks all three slots in each case, so that a missing argument has to leave its slot null:
// "a.pre" "a.vem" sets input and output and no string file. A failed parse ends the test, since
// the slots would then mean nothing.
TEST_P(FileArguments, TakenFromTheRight) {
  const file_case &c = GetParam();
  ASSERT_TRUE(parse(c.args));
  EXPECT_STREQ(or_null(vem_args.vf_input), or_null(c.input));
  EXPECT_STREQ(or_null(vem_args.vf_output), or_null(c.output));
  EXPECT_STREQ(or_null(vem_args.vf_strings), or_null(c.strings));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileArguments,
    ::testing::Values(file_case{{}, nullptr, nullptr, nullptr},
                      file_case{{"-B", "a.pre"}, "a.pre", nullptr, nullptr},
                      file_case{{"a.pre", "a.vem"}, "a.pre", "a.vem", nullptr},
                      file_case{{"a.pre", "a.vem", "s.tmp"}, "a.pre", "a.vem", "s.tmp"},
                      // With four, the string file is a temporary one.
                      file_case{{"a.pre", "a.vem", "s.tmp", "x"}, "a.pre", "a.vem", nullptr},
                      // Options end at the first file argument.
                      file_case{{"a.pre", "-B"}, "a.pre", "-B", nullptr}));

class UnknownOptions : public VemIo,
                       public ::testing::WithParamInterface<std::vector<std::string>> {};

// The bad word has to be the last one of its case, as the expected text is built from args.back().
// The message must quote it whole, dashes and any value included.
TEST_P(UnknownOptions, ReportedWithTheWholeArgument) {
  const std::vector<std::string> &args = GetParam();
  EXPECT_FALSE(parse(args));
  ASSERT_EQ(count(168), 1u) << all();
  const std::string &bad = args.back();
  EXPECT_NE(all().find("unknown option \"" + bad + "\""), std::string::npos) << all();
}

// "--leanvemx" shows that a longer word does not pass as "--leanvem". "--irq=5" lacks the name
// after the comma that "--irq=5,TMR0" has, and is refused as unknown. In the last case a lone dash
// is reported even after a file argument, where "-B" would be taken as a file name.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnknownOptions,
    ::testing::Values(std::vector<std::string>{"-K"}, std::vector<std::string>{"-Xfoo"},
                      std::vector<std::string>{"-"}, std::vector<std::string>{"--nosuch"},
                      std::vector<std::string>{"--leanvemx"}, std::vector<std::string>{"--irq=5"},
                      std::vector<std::string>{"in.pre", "-"}));

// Options and the settings they change.
struct setting_case {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits and underscores.
  const char *name;
  std::vector<std::string> args;
  // Reads the global settings after the parse. It returns one answer for the whole condition, so a
  // failure names the case but not the part that was false.
  std::function<bool()> holds;
};

class Settings : public VemIo, public ::testing::WithParamInterface<setting_case> {};

// Also requires that no message is written, so a value out of range, such as -N10, has to be
// corrected silently.
TEST_P(Settings, OptionChangesItsSetting) {
  const setting_case &c = GetParam();
  EXPECT_TRUE(parse(c.args));
  // The settings are judged after this step, not straight after the parse, so a case sees the
  // values a run would work with.
  settle_options();
  EXPECT_TRUE(c.holds()) << c.name;
  EXPECT_EQ(lines().size(), 0u) << all();
}

// Where options contradict each other the later one wins: "--richvem" "--leanvem" ends lean, and
// "--bool=1" "--bool=0" ends off. Letters are tried in both cases where both are accepted, as with
// -RI and -ri.
INSTANTIATE_TEST_SUITE_P(
    Cases, Settings,
    ::testing::Values(
        setting_case{"defaults",
                     {},
                     [] {
                       // The default identifier length, 31, is also the lowest one: -N10 is raised
                       // to 31, -N100 is kept and -N1000 is cut to 255.
                       return opt_lean_pcode && !opt_shroud && opt_ident_length == 31 &&
                              opt_whole_program && opt_legacy_config && opt_empty_is_void &&
                              opt_error_limit == 20 && !boolEnabled && !opt_long_long;
                     }},
        setting_case{"rich", {"--richvem"}, [] { return !opt_lean_pcode; }},
        setting_case{"lean_again", {"--richvem", "--leanvem"}, [] { return opt_lean_pcode; }},
        setting_case{
            "shroud_lib", {"--shroud", "--lib"}, [] { return opt_shroud && opt_lib_build; }},
        setting_case{"mintvg", {"--mintvg"}, [] { return !opt_whole_program; }},
        setting_case{
            "constauto", {"--constauto", "-r"}, [] { return opt_const_auto && opt_const_static; }},
        setting_case{"builtins", {"-RI"}, [] { return opt_builtins && !opt_const_static; }},
        setting_case{"builtins_lower", {"-ri"}, [] { return opt_builtins; }},
        setting_case{"bool_on", {"--bool=1"}, [] { return boolEnabled; }},
        setting_case{"bool_off", {"--bool=1", "--bool=0"}, [] { return !boolEnabled; }},
        setting_case{"longlong", {"--longlong=0", "-O"}, [] { return opt_long_long; }},
        setting_case{"legacy_off", {"--legacy_config=0"}, [] { return !opt_legacy_config; }},
        setting_case{"empty_list", {"--no-prototype-is-void=0"}, [] { return !opt_empty_is_void; }},
        setting_case{"lextypes_on", {"--lextypes=on"}, [] { return opt_lex_types; }},
        setting_case{"lextypes_other", {"--lextypes=yes"}, [] { return !opt_lex_types; }},
        setting_case{"emax", {"--emax=5"}, [] { return opt_error_limit == 5; }},
        setting_case{"fipath",
                     {"--fipath=/tmp/f"},
                     [] { return opt_fipath && !std::strcmp(opt_fipath, "/tmp/f"); }},
        setting_case{"cmode", {"--cmode=ucx"}, [] { return cmode_get() == CMODE_UCX; }},
        setting_case{"letters",
                     {"-b", "-j", "-l", "-m", "-u", "-v", "-D", "-Y", "-Y"},
                     [] {
                       // The two -Y add up to 2, while the other letters here just switch a
                       // setting on.
                       return opt_bit_type && opt_int24 && opt_list_lines && opt_main_exit &&
                              opt_unsigned_char && opt_no_string_tails && opt_bitfield_pack == 2;
                     }},
        setting_case{
            "echo_and_strict", {"-S", "-strict"}, [] { return opt_source_echo && opt_strict; }},
        setting_case{"echo_lower", {"-sx"}, [] { return opt_source_echo && !opt_strict; }},
        setting_case{
            "printf_features", {"-fp"}, [] { return opt_printf_features && !opt_persistent_far; }},
        setting_case{
            "persistent_far", {"-Fx"}, [] { return opt_persistent_far && !opt_printf_features; }},
        setting_case{"layout_1", {"-E"}, [] { return opt_layout_mode == 1; }},
        setting_case{"layout_3", {"-E3"}, [] { return opt_layout_mode == 3; }},
        setting_case{"ident_low", {"-N10"}, [] { return opt_ident_length == 31; }},
        setting_case{"ident_high", {"-N1000"}, [] { return opt_ident_length == 255; }},
        setting_case{"ident_mid", {"-N100"}, [] { return opt_ident_length == 100; }},
        setting_case{
            "xref_default", {"-C"}, [] { return vem_args.vf_xref && !vem_args.vf_xref_name; }},
        setting_case{
            "xref_named",
            {"-Cx.crf"},
            [] { return vem_args.vf_xref && !std::strcmp(vem_args.vf_xref_name, "x.crf"); }},
        setting_case{"strings_pragma",
                     {"-Gstrings,const"},
                     [] { return lex_string_qualifiers == QUAL_CONST; }},
        setting_case{"init_copy",
                     {"-I=const"},
                     [] { return opt_init_copy && qual_init_list == QUAL_CONST; }},
        setting_case{
            "auto_static_lists",
            {"-Avolatile", "-Hconst"},
            [] { return (qual_auto_list & QUAL_VOLATILE) && (qual_static_list & QUAL_CONST); }},
        setting_case{"qualifier", {"-QN_,0,near"}, [] { return qualifier_lookup("__near") != 0; }},
        setting_case{
            "attribute", {"-Taddress,i"}, [] { return attr_lookupDef("__address__") != nullptr; }},
        setting_case{"irq",
                     {"--irq=5,TMR0", "--ivtbase=8"},
                     [] { return isp_hasINTSRC("TMR0") && isp_getINTSRC("TMR0") == 5; }},
        setting_case{"disl",
                     {"--disl=1390,0,x"},
                     [] { return alert_getMessageState(1390) == ALERT_STATE_HIDE; }}),
    [](const ::testing::TestParamInfo<setting_case> &i) { return std::string(i.param.name); });

// The accepted form has a third field with the name, as in "-QN_,0,near". Without it the parse
// still succeeds and the fault shows up as a message, which quotes the text after -Q.
TEST_F(Options, QualifierOptionWithoutNameIsReported) {
  EXPECT_TRUE(parse({"-QN_,0"}));
  EXPECT_EQ(count(233), 1u) << all();
  EXPECT_NE(all().find("bad -Q option \"N_,0\""), std::string::npos) << all();
}

// An unknown qualifier and an empty list have separate messages. One parse must produce all four,
// so an error in one list may not stop the options after it.
TEST_F(Options, QualifierListErrors) {
  EXPECT_TRUE(parse({"-Anosuch", "-H", "-Inosuch", "-I"}));
  EXPECT_EQ(count(229), 1u) << all();
  EXPECT_EQ(count(230), 1u) << all();
  EXPECT_EQ(count(231), 1u) << all();
  EXPECT_EQ(count(232), 1u) << all();
}

TEST_F(Options, WarningLevelAndWarningsAsErrors) {
  EXPECT_TRUE(parse({"-W-1!"}));
  // The setter returns the level that was in force, so -1 here is the value given with -W and not
  // the 0 passed in.
  EXPECT_EQ(alert_setWarningLevel(0), -1);
  // A message is raised by hand to see the effect of the "!": it has to count as an error.
  alert_msg(228, 0x24u);
  EXPECT_TRUE(alert_errorsOccurred());
}

struct size_case {
  const char *name;
  std::vector<std::string> args;
  // Compared only when error is false; the zeros in the error cases are fillers.
  int64_t int_size, int_max, long_size, shortlong_size, pointer;
  bool error;
};

class SizeLists : public VemIo, public ::testing::WithParamInterface<size_case> {};

// A bad list is reported as message 210 while the parse still returns true, so the message count
// tells the two kinds of case apart. The table is not examined after an error.
TEST_P(SizeLists, SetTheTypeSizeTable) {
  const size_case &c = GetParam();
  EXPECT_TRUE(parse(c.args));
  EXPECT_EQ(count(210), c.error ? 1u : 0u) << all();
  if (c.error) return;
  EXPECT_EQ(type_size_table[TS_INT].ts_size, c.int_size);
  EXPECT_EQ(type_size_table[TS_INT].ts_max, c.int_max);
  EXPECT_EQ(type_size_table[TS_LONG].ts_size, c.long_size);
  EXPECT_EQ(type_size_table[TS_SHORTLONG].ts_size, c.shortlong_size);
  EXPECT_EQ(opt_pointer_size, c.pointer);
}

// With "1,2,4,4,..." the third item makes int 4 bytes, with a maximum of 2147483647, and the
// fourth is long; short long stays 3. With -J the fourth item, 3, goes to short long and long
// moves to the fifth. The pointer size is 0 unless a P item such as P3 ends the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizeLists,
    ::testing::Values(
        // Without -J the short long slot takes no item.
        size_case{"without_J", {"-Z1,2,4,4,8,2,4,8,1"}, 4, 2147483647, 4, 3, 0, false},
        size_case{"with_J", {"-J", "-Z1,2,2,3,4,8,2,4,8,1"}, 2, 32767, 4, 3, 0, false},
        size_case{"pointer_size", {"-Z1,2,2,4,8,2,4,8,1,P3"}, 2, 32767, 4, 3, 3, false},
        size_case{"short_list", {"-Z1,2,2"}, 0, 0, 0, 0, 0, true},
        size_case{"zero_item", {"-Z1,0,2,4,8,2,4,8,1"}, 0, 0, 0, 0, 0, true}),
    [](const ::testing::TestParamInfo<size_case> &i) { return std::string(i.param.name); });

TEST_F(Options, MessageFileOptionAppendsToIt) {
  ScratchDir dir;
  const std::string name = dir.file("messages.txt");
  writeFile(name, "");
  // Anything still buffered must reach the real stderr before the option redirects the stream.
  std::fflush(stderr);
  // The duplicate keeps the real stderr reachable, so that it can be put back below.
  int saved = dup(2);
  EXPECT_TRUE(parse({"-E", std::string("-E") + name}));
  std::fputs("line\n", stderr);
  // Flushed while descriptor 2 still leads to the file; after dup2 the text would go to the
  // terminal.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  // The plain -E set the mode to 1, and the -E with a file name must not change it.
  EXPECT_EQ(opt_layout_mode, 1);
  EXPECT_EQ(readFile(name), "line\n");
}

TEST_F(Options, PrototypeListingFile) {
  ScratchDir dir;
  const std::string name = dir.file("protos.pro");
  writeFile(name, "old");
  // The option names the file; it is opened with the run's outputs.
  EXPECT_TRUE(parse({std::string("-p") + name}));
  EXPECT_EQ(protos_name, name);
  EXPECT_EQ(protos_file, nullptr);
  // The old contents prove that parsing did not open the file for writing.
  EXPECT_EQ(readFile(name), "old");
  EXPECT_FALSE(protos_old_style);
  protos_open();
  EXPECT_NE(protos_file, nullptr);
  // The stream is global, so it is closed and cleared here rather than left for the next
  // protos_open.
  std::fclose(protos_file);
  protos_file = nullptr;
  EXPECT_TRUE(parse({std::string("-P") + name}));
  EXPECT_TRUE(protos_old_style);
  protos_old_style = false;
  // A listing that cannot be created does not stop the run.
  EXPECT_TRUE(parse({"-p/nonexistent-dir/x.pro"}));
  // Captured to keep what protos_open writes about the failure out of the test log. The text is
  // dropped; just the null stream is checked.
  testing::internal::CaptureStderr();
  protos_open();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(protos_file, nullptr);
  protos_name = nullptr;
}

TEST_F(Options, BothSpellingsOfTheInformationPage) {
  for (const char *spelling : {"--udf=", "--UDF="}) {
    // The page with its contents beside it (toc_ and main_ files).
    ScratchDir dir;
    const std::string name = dir.file("info.html");
    writeFile(name, "");
    EXPECT_TRUE(parse({std::string(spelling) + name})) << spelling;
    // Ends the page before it is read back. The file was empty at the start of the pass, so the
    // text found must come from this run.
    HTML_end();
    EXPECT_NE(readFile(name).find("Parser information for"), std::string::npos) << spelling;
  }
}

struct xref_case {
  const char *input;
  const char *name;
};

class XrefNames : public VemIo, public ::testing::WithParamInterface<xref_case> {};

// The extension starts at the last dot after the last slash: "obj/main.x.pre" loses just ".pre",
// and "dir.x/file" has none, so ".crf" is appended.
TEST_P(XrefNames, ExtensionOfTheFileNameReplaced) {
  EXPECT_STREQ(xref_file_name(GetParam().input), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Cases, XrefNames,
                         ::testing::Values(xref_case{"a.pre", "a.crf"},
                                           xref_case{"file", "file.crf"},
                                           xref_case{"obj/main.x.pre", "obj/main.x.crf"},
                                           // A dot in a directory name is no extension.
                                           xref_case{"dir.x/file", "dir.x/file.crf"},
                                           xref_case{"dir.x/file.pre", "dir.x/file.crf"}));

}  // namespace
