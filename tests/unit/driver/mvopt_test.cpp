// The option engine: where the words of a run come from, the order in which
// records apply, how words name records, argument checks, the argument
// kinds and suboption lists.
#include "mvopt.h"

#include "alert.h"
#include "cmdline.h"
#include "test_support.h"
#include "vector.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The handlers report through these globals in the order the engine calls them, so the log checks
// the order of application as well as the arguments. Tests that run the engine several times clear
// it where old entries would count.
std::vector<std::string> applied;
std::vector<std::string> files;
std::string helpTopic;

// A null name is logged as "hook" and a null argument as "-": "--first" gives "--first=-", "-Xz"
// gives "-X=z".
void note(MvOption *r, const char *arg) {
  applied.push_back(std::string(r->name ? mvopt_display_name(r) : "hook") + "=" +
                    (arg ? arg : "-"));
}
void hookLow(MvOption *, const char *) { applied.push_back("hook-11"); }
void hookHigh(MvOption *, const char *) { applied.push_back("hook10000"); }
void number(MvOption *r, uint32_t v) {
  applied.push_back(std::string(mvopt_display_name(r)) + "#" + std::to_string(v));
}
// Bounds are logged in decimal whatever their notation on the line: "20-2F" becomes "+32-47". The
// sign tells this log entry from one of removed().
void added(MvOption *, uint32_t lo, uint32_t hi) {
  applied.push_back("+" + std::to_string(lo) + "-" + std::to_string(hi));
}
void removed(MvOption *, uint32_t lo, uint32_t hi) {
  applied.push_back("-" + std::to_string(lo) + "-" + std::to_string(hi));
}
void file(const char *name) { files.emplace_back(name); }
void help(MvOption *, const char *topic) { helpTopic = topic; }

// A fatal message: the statement ends the program with status 1 and the
// message on standard error.
#define EXPECT_FATAL(statement, pattern) \
  EXPECT_EXIT(                           \
      {                                  \
        alert_setFunc(nullptr);          \
        statement;                       \
      },                                 \
      testing::ExitedWithCode(1), pattern)

constexpr uint64_t REQ = MVOPT_ARG_REQUIRED, OPT = MVOPT_ARG_ALLOWED;
constexpr uint64_t SEL = MVOPT_SUB_SELECTED;

// A small table with one record of each kind.
struct Table {
  // The records point to these members and into the suboption vectors. A copied Table would still
  // write to the original, and a vector that grew after the constructor would leave its pointer
  // dangling.
  uint64_t set = 0, one = 0, named = 0;
  int32_t flag = 0, count = 0, num = 0;
  std::string text;
  std::vector<MvSubOption> setSubs, oneSubs;
  std::vector<MvOption> records;

  // A negative order wraps when cast: -1 becomes 2^64-1 and outranks 10000. The record starts
  // zeroed, so the fields its kind does not use stay null, and note() is the handler unless the
  // constructor replaces it.
  static MvOption make(int32_t id, const char *name, int64_t order, uint64_t flags, uint64_t kind) {
    MvOption r{};
    r.id = id;
    r.name = name;
    r.order = static_cast<uint64_t>(order);
    r.argflags = flags;
    r.kind = kind;
    r.handler = note;
    return r;
  }

  // Entries 0x1 and 0x4 carry the mark, so the default of this set is 0x5. The empty entry ends
  // the list, as the engine gets a pointer and no length.
  Table() {
    setSubs = {{0x1, "a;alpha", "A", &text, SEL},
               {0x2, "b", "B", nullptr, 0},
               {0x4, "c", "C", nullptr, SEL},
               {0x8, "none", "an entry named none", nullptr, 0},
               {}};
    // No entry is named "none", which lets a test reach the keyword of that name. "-3" begins like
    // a removal but is a name; its value is the unsigned 64-bit form of -3.
    oneSubs = {{0x1, "x", "X", nullptr, 0},
               {static_cast<uint64_t>(-3), "-3", "minus three", nullptr, 0},
               {5, "5", "five", nullptr, 0},
               {}};
    records.push_back(make(1, "late", 999, OPT, MVOPT_HANDLER));
    records.push_back(make(2, "first", -1, OPT, MVOPT_HANDLER));
    records.push_back(make(3, "X", 1000, OPT, MVOPT_HANDLER));
    MvOption s = make(4, "set", 1000, OPT, MVOPT_SET);
    s.value = &set;
    s.suboptions = setSubs.data();
    records.push_back(s);
    MvOption o = make(5, "one", 1000, OPT, MVOPT_ONEOF);
    o.value = &one;
    o.suboptions = oneSubs.data();
    records.push_back(o);
    MvOption n = make(6, "named", 1000, OPT, MVOPT_NAMED);
    n.value = &named;
    n.suboptions = oneSubs.data();
    records.push_back(n);
    MvOption f = make(7, "Q", 1000, 0, MVOPT_FLAG);
    f.flag = &flag;
    records.push_back(f);
    MvOption c = make(8, "V", 1000, 0, MVOPT_COUNT);
    c.flag = &count;
    records.push_back(c);
    MvOption d = make(9, "errors", 1000, REQ, MVOPT_NUMBER);
    d.flag = &num;
    records.push_back(d);
    MvOption h = make(10, "offset", 1000, REQ, MVOPT_HEX);
    h.number_handler = number;
    records.push_back(h);
    MvOption p = make(11, "pairs", 1000, REQ, MVOPT_RANGES);
    p.range_handler = added;
    records.push_back(p);
    // A range with a leading "-" goes to the second handler: "-10-1F" calls removed(16, 31), while
    // "+0-F" and the unsigned "20-2F" call added().
    MvOption sr = make(12, "ranges", 1000, REQ, MVOPT_SIGNED_RANGES);
    sr.range_handler = added;
    sr.remove_handler = removed;
    records.push_back(sr);
    records.push_back(make(13, "chip", 1000, REQ, MVOPT_HANDLER));
    records.push_back(make(14, "once", 1000, MVOPT_ONCE, MVOPT_HANDLER));
    records.push_back(make(15, "old", 1000, MVOPT_DEFUNCT, MVOPT_HANDLER));
    records.push_back(make(16, "stop", 1000, MVOPT_STOP, MVOPT_HANDLER));
    // A record without a name applies once in a run without any word asking for it, at its own
    // priority. -11 wraps to just below -1, so this hook comes after --first and before the other
    // records.
    MvOption low = make(20, nullptr, -11, 0, MVOPT_HANDLER);
    low.handler = hookLow;
    records.push_back(low);
    MvOption high = make(21, nullptr, 10000, 0, MVOPT_HANDLER);
    high.handler = hookHigh;
    records.push_back(high);
    records.push_back(MvOption{});
  }

  // Runs the engine on a command line (no environment, no options file).
  int run(std::vector<std::string> words, const char *product = nullptr) {
    // The program name goes in before the pointers are collected: an insertion afterwards would
    // move the strings and leave argv dangling. The words are taken by value, so the engine works
    // on this run's own characters, and the closing null is not counted in the size.
    words.insert(words.begin(), "korc18");
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return mvopt_process(records.data(), static_cast<int>(words.size()), argv.data(), file,
                         product);
  }
};

class Engine : public testing::Test {
 protected:
  // Logs, alerts and callbacks outlive a test and are reset here. The Table is built anew for each
  // test, but within one test it keeps what earlier runs stored.
  void SetUp() override {
    alert_reset();
    cmdline_reset();
    captureAlerts();
    applied.clear();
    files.clear();
    helpTopic.clear();
    mvopt_setAfterOption(nullptr);
    mvopt_setHelpPrinter(help);
  }
  Table t;
};

using Strings = std::vector<std::string>;

TEST_F(Engine, RecordsApplyInUnsignedPriorityOrder) {
  EXPECT_EQ(0, t.run({"--late=1", "-Xz", "--first=2", "--first"}));
  // -1 is the highest unsigned priority, then -11, then 10000 down to 999.
  EXPECT_EQ((Strings{"--first=2", "--first=-", "hook-11", "hook10000", "-X=z", "--late=1"}),
            applied);
}

// One-letter records take their argument attached and match in either case. "--first=" reaches the
// handler as a null argument, just like "--first".
TEST_F(Engine, WordsNameLongAndOneLetterRecords) {
  const struct {
    Strings words;
    Strings applied;
  } cases[] = {
      {{"--FIRST=a", "--First=b", "--first="}, {"--first=a", "--first=b", "--first=-"}},
      {{"-x", "-Xarg"}, {"-X=-", "-X=arg"}},
      // One-letter records never match "--" words, long ones never "-" words.
      {{"--X=1", "-first"}, {}},
  };
  // The nameless hooks apply in these runs too, so their entries are dropped before the
  // comparison.
  for (const auto &c : cases) {
    applied.clear();
    t.run(c.words);
    Strings named;
    for (const std::string &a : applied)
      if (a.rfind("hook", 0) != 0) named.push_back(a);
    EXPECT_EQ(c.applied, named);
  }
  // The words no record takes are errors; lone dashes are dropped silently.
  capturedAlerts().clear();
  t.run({"-", "--", "--X=1", "-first"});
  EXPECT_EQ((Strings{"(168) unknown option \"--X=1\"\n", "(168) unknown option \"-first\"\n"}),
            capturedAlerts());
}

// Suboption lists: a plain first list replaces the preset, one starting
// with "+", "-" or "," changes it; "all", "none" and "default" are keywords
// unless an entry has the name.
TEST_F(Engine, SuboptionLists) {
  const struct {
    // Mode 1 builds a set of bits; mode 2 picks one value, and the first item decides: "-3,5"
    // gives -3.
    int mode;
    uint64_t preset;
    const char *argument;
    // 1 for the first use of the option, 2 for a repeated one. On 0x5, "b" gives 0x2 at first but
    // 0x5 | 0x2 = 0x7 when repeated; a missing argument clears the set at first and leaves it
    // alone later.
    uint32_t count;
    // The line end in "+b\n-a" separates two lists: 0x5 | 0x2 = 0x7, then less 0x1 is 0x6. "b,-c"
    // starts plain, so the preset goes: 0x2, from which removing 0x4 changes nothing.
    uint64_t result;
  } cases[] = {
      {1, 0x5, nullptr, 1, 0x0},
      {1, 0x5, "+b", 1, 0x7},
      {1, 0x5, ",b", 1, 0x7},
      {1, 0x5, "b", 1, 0x2},
      {1, 0x5, "-a", 1, 0x4},
      {1, 0x5, "b,-c", 1, 0x2},
      {1, 0x5, "+b\n-a", 1, 0x6},
      {1, 0x5, "b,,c", 1, 0x6},
      {1, 0x5, "-all", 2, 0x0},
      {1, 0x5, "all", 2, ~0ull},
      {1, 0x5, nullptr, 2, 0x5},
      {1, 0x5, "b", 2, 0x7},
      {1, 0x2, "default", 1, 0x5},
      {1, 0x0, "b,default", 1, 0x7},
      // "none" names an entry of this table (0x8).
      {1, 0x5, "none", 1, 0x8},
      {2, 0x1, "-3,5", 1, static_cast<uint64_t>(-3)},
      {2, 0x1, nullptr, 1, 0x1},
      {2, 0x1, "5", 2, 5},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.argument ? c.argument : "(none)");
    uint64_t v = c.preset;
    mvopt_parse_suboptions(c.mode, c.argument, c.mode == 1 ? t.setSubs.data() : t.oneSubs.data(),
                           &v, c.count);
    EXPECT_EQ(c.result, v);
  }
  // The keyword "none" of a table without such an entry.
  uint64_t v = 0x5;
  mvopt_parse_suboptions(1, "none", t.oneSubs.data(), &v, 1);
  EXPECT_EQ(0u, v);
  v = 0x5;
  // A repeated list adds to the value instead of replacing it, and "none" adds nothing, so 0x5
  // stays.
  mvopt_parse_suboptions(1, "none", t.oneSubs.data(), &v, 2);
  EXPECT_EQ(0x5u, v);
}

TEST_F(Engine, SuboptionTexts) {
  uint64_t v = 0;
  // The text begins after the first colon, so the second colon belongs to it. The entry is found
  // by its other name, "alpha".
  mvopt_parse_suboptions(1, "alpha:multi:locs", t.setSubs.data(), &v, 1);
  EXPECT_EQ(0x1u, v);
  EXPECT_EQ("multi:locs", t.text);
  EXPECT_TRUE(capturedAlerts().empty());
  // Entry b has no pointer for a text, so the text is dropped with a warning; the bit is still
  // set: 0x1 | 0x2 = 0x3.
  mvopt_parse_suboptions(1, "+b:x", t.setSubs.data(), &v, 2);
  EXPECT_EQ(0x3u, v);
  EXPECT_EQ((Strings{"(1313) b sub-options (\"x\") ignored (warning)\n"}), capturedAlerts());
  EXPECT_FATAL(mvopt_parse_suboptions(1, "b,zz", t.setSubs.data(), &v, 1),
               "\\(923\\) unknown suboption \"zz\"");
}

TEST_F(Engine, ArgumentChecks) {
  // EXPECT_EXIT runs the statement in a child process, so nothing these runs apply or report
  // reaches the count and the captured alerts checked further down. "--chip=" counts as a missing
  // argument.
  EXPECT_FATAL(t.run({"--chip"}), "\\(924\\) missing argument to \"--chip\" option");
  EXPECT_FATAL(t.run({"--chip="}), "\\(924\\)");
  EXPECT_FATAL(t.run({"-Qx"}), "\\(925\\) extraneous argument to \"-Q\" option");
  EXPECT_FATAL(t.run({"--once", "--once"}), "\\(926\\) duplicate \"--once\" option");
  // Without the once flag an option applies as often as given.
  t.run({"-V", "-V", "-v"});
  EXPECT_EQ(3, t.count);
  // A defunct option warns and is applied.
  applied.clear();
  t.run({"--old"});
  EXPECT_NE(std::find(applied.begin(), applied.end(), "--old=-"), applied.end());
  EXPECT_EQ((Strings{"(1414) option --old is defunct and has no effect (warning)\n"}),
            capturedAlerts());
}

TEST_F(Engine, ArgumentKinds) {
  EXPECT_EQ(0, t.run({"--named=-3", "-Q", "--errors=12", "--offset=1Fh", "--pairs=0-F,20-2F",
                      "--ranges=+0-F,-10-1F,20-2F"}));
  EXPECT_EQ(static_cast<uint64_t>(-3), t.named);
  EXPECT_EQ(1, t.flag);
  EXPECT_EQ(12, t.num);
  // Keeps the reports of the number and range handlers. The kinds that store into a variable do
  // not call note(), although their records carry it: an entry "--named=-3" begins with "-" and
  // would upset the comparison.
  Strings calls;
  for (const std::string &a : applied)
    if (a[0] == '+' || a[0] == '-' || a.find('#') != std::string::npos) calls.push_back(a);
  EXPECT_EQ((Strings{"--offset#31", "+0-15", "+32-47", "+0-15", "-16-31", "+32-47"}), calls);
  EXPECT_FATAL(t.run({"--named=zz"}), "\\(923\\)");
  EXPECT_FATAL(t.run({"--errors=1x"}), "\\(928\\) bad \"--errors\" option value");
  EXPECT_FATAL(t.run({"--offset=0x"}), "\\(928\\)");
  EXPECT_FATAL(t.run({"--pairs=0-F,F-0"}), "\\(929\\) bad range in \"--pairs\" option");
  EXPECT_FATAL(t.run({"--ranges=0-F;1-2"}), "\\(930\\) bad range list in \"--ranges\" option");
}

TEST_F(Engine, StopAndHelpRequests) {
  EXPECT_EQ(1, t.run({"--stop", "a.c"}));
  EXPECT_TRUE(files.empty());
  // Cleared so that the empty log below proves the point: a help request as the first word applies
  // nothing, not even the nameless hooks.
  applied.clear();
  EXPECT_EQ(1, t.run({"--set=HELP", "--late"}));
  EXPECT_EQ("--set=HELP", helpTopic);
  EXPECT_TRUE(applied.empty());
  // Later on the line "help" is an ordinary suboption item.
  EXPECT_FATAL(t.run({"--late", "--set=help"}), "\\(923\\) unknown suboption \"help\"");
}

// Input files: every word not beginning with "-", in order; names that
// would give the same intermediate files conflict.
TEST_F(Engine, InputFilesAndConflicts) {
  EXPECT_EQ(0, t.run({"b.c", "-Q", "sub/a.obj", "a.c", "x.xml", "a.xml"}));
  EXPECT_EQ((Strings{"b.c", "sub/a.obj", "a.c", "x.xml", "a.xml"}), files);
  // Case is ignored throughout. Two C sources clash whatever their directories, while a source and
  // an object, or two .vem files, clash only within the same directory.
  const struct {
    const char *first, *second;
    bool conflict;
  } cases[] = {
      {"a.c", "b/a.c", true},      {"a.c", "b/a.obj", false}, {"x.c", "x.obj", true},
      {"x.obj", "x.c", true},      {"A.C", "a.c", true},      {"x.vem", "x.VEM", true},
      {"d/x.vem", "x.vem", false}, {"a.c", "a.xml", false},   {"a.as", "a.obj", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.first) + " " + c.second);
    if (c.conflict)
      EXPECT_FATAL(t.run({c.first, c.second}), std::string("\\(1296\\) source file \"") + c.second +
                                                   "\" conflicts with \"" + c.first + "\"");
    else
      EXPECT_EQ(0, t.run({c.first, c.second}));
  }
}

// The words of a run: ZV8_OPTIONS, then .ZV8_OPTIONS of the current
// directory (line ends are blanks), then the command line or the command
// file it names.
TEST_F(Engine, WordsFromEnvironmentOptionsFileAndCommandFile) {
  ScratchDir dir;
  WorkingDirGuard cwd;
  ASSERT_EQ(0, chdir(dir.path.c_str()));
  // The "\r" has to count as a blank too, or it would stay attached to "--p1=x" and "--p2".
  writeFile(".ZV8_OPTIONS", "--p1=x\r\n--p2\r\n");
  writeFile("cmd", "--c1 f.c\n--c2\n");
  setenv("ZV8_OPTIONS", "--e1 \"--e2=a b\"", 1);
  // With an empty table each option word is unknown, so the 168 alerts list the words in the order
  // the engine read them.
  Table empty;
  empty.records = {MvOption{}};
  empty.run({"--a1", "g.c"}, "ZV8");
  // The command file replaces the whole command line: neither foo.c before it nor --a2 after it
  // shows up below.
  empty.run({"foo.c", "@cmd", "--a2"}, "ZV8");
  // Without a product the environment and the options file are skipped.
  empty.run({"--a3"});
  unsetenv("ZV8_OPTIONS");
  ASSERT_EQ(0, chdir(cwd.saved.c_str()));
  Strings expected;
  for (const char *w : {"--e1", "--e2=a b", "--p1=x", "--p2", "--a1", "--e1", "--e2=a b", "--p1=x",
                        "--p2", "--c1", "--c2", "--a3"})
    expected.push_back(std::string("(168) unknown option \"") + w + "\"\n");
  EXPECT_EQ(expected, capturedAlerts());
  EXPECT_EQ((Strings{"g.c", "f.c"}), files);
}

TEST_F(Engine, CommandFileErrors) {
  EXPECT_FATAL(t.run({"a.c", "@"}, "ZV8"), "\\(931\\) command file not specified");
  EXPECT_FATAL(t.run({"@/no/such/cmd"}, "ZV8"),
               "\\(141\\) can't open command file \"/no/such/cmd\"");
}

TEST_F(Engine, SetvalueKeepsTheMarksInStep) {
  MvOption *set = mvopt_find(t.records.data(), 4);
  ASSERT_NE(nullptr, set);
  // Setting the value through the record also rewrites the marks: "a" loses its mark and "b" gains
  // one.
  mvopt_setvalue(set, 0x2);
  EXPECT_EQ(0x2u, t.set);
  EXPECT_EQ(0u, t.setSubs[0].flags & SEL);
  EXPECT_EQ(SEL, t.setSubs[1].flags & SEL);
  // Only the value is wiped; the marks still say 0x2, and it is rebuilt from them.
  t.set = 0;
  mvopt_value_from_flags(set);
  EXPECT_EQ(0x2u, t.set);
  EXPECT_EQ(set, mvopt_find_by_name(t.records.data(), "SET"));
  EXPECT_EQ(nullptr, mvopt_find(t.records.data(), 99));
  EXPECT_EQ(&t.setSubs[2], mvopt_find_suboption(t.setSubs.data(), 0x4));
  EXPECT_TRUE(mvopt_name_matches("mot;Motorola;s19:x", "MOTOROLA"));
  // What follows the colon is the entry's text, not another name.
  EXPECT_FALSE(mvopt_name_matches("mot;motorola;s19:x", "x"));
}

}  // namespace
