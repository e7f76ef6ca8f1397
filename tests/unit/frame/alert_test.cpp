// The message system: catalogue lookups, states, the disable list, counting
// and limits, line layouts and formats, once-only reports, outside messages
// files.
#include "alert.h"
#include "frame_util.h"
#include "osdep.h"
#include "registry.h"
#include "vector.h"
#include "zvinstdir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Drives the alert functions from message number to finished line: a number is looked up in a
// catalogue, its type is adjusted by states, disable lists and the warning threshold, and the line
// is laid out, counted and passed to an output function. All of that state is global, as are the
// environment variables that supply formats, so the fixtures reset it around each test. A test
// sets its options first, reports, and then reads the return value, the captured lines and the
// counters. Cases that end the program run as death tests and write to standard error instead.
const char *const kFormatVars[] = {"MVN_ERR_FORMAT", "MVN_WARN_FORMAT", "MVN_MSG_FORMAT"};

class Alerts : public testing::Test {
 protected:
  // A derived fixture passes its own catalogue text here. The installation is a member, so it
  // exists before SetUp runs and outlives TearDown.
  explicit Alerts(const char *catalogue = nullptr) : installation(catalogue) {}
  void SetUp() override {
    // Formats left in the caller's environment would change the expected lines in format mode 1.
    // They are read at initialisation, so they have to go before the first report.
    for (const char *v : kFormatVars) unsetenv(v);
    reg_reset();
    alert_reset();
    // Capturing follows alert_reset here and wherever a test resets midway.
    captureAlerts();
  }
  void TearDown() override {
    for (const char *v : kFormatVars) unsetenv(v);
    alert_reset();
    zvinstdir_reset();
  }
  TestInstallation installation;
};

// Reports one of a few catalogue rows with fitting arguments.
int report(int number, bool noLine = false) {
  // The arguments must match the conversions in each message text. A number without its own case
  // is reported with no arguments, so only texts that take none may reach the default branch.
  switch (number) {
    case 140:
      // The text of 140 ends with the system error, so errno is fixed to make the line
      // predictable.
      errno = ENOENT;
      return noLine ? alert_msgNoLine(140, "source", "x.c") : alert_msg(140, "source", "x.c");
    case 107:
      return noLine ? alert_msgNoLine(107, "foo") : alert_msg(107, "foo");
    case 352:
      return noLine ? alert_msgNoLine(352, 3) : alert_msg(352, 3);
    case 111:
      return alert_msg(111, "M", "a.h", 3);
    case 1470:
      return alert_msg(1470, '=');
    case 1481:
      return alert_msg(1481, "f", "g");
    default:
      return noLine ? alert_msgNoLine(number) : alert_msg(number);
  }
}

// The text of message 140 with the arguments and the errno value that report() gives it.
const char kOpen[] = "can't open source file \"x.c\": No such file or directory";

// --- line layouts ------------------------------------------------------------

struct LayoutCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char *name;
  // 0 is the built-in layout, which ignores the three formats; 1 lays lines out by format.
  int mode;
  const char *errFormat, *warnFormat, *msgFormat;  // environment, or NULL
  const char *file;
  int line;    // -1: no line pointer
  int column;  // -1: no column pointers
  bool noLine;
  int number;
  std::string expected;
};

class Layout : public Alerts, public testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, Line) {
  const LayoutCase &c = GetParam();
  // The variables are set before anything is reported, since the formats are taken over at
  // initialisation and later changes go unseen.
  if (c.errFormat) setenv("MVN_ERR_FORMAT", c.errFormat, 1);
  if (c.warnFormat) setenv("MVN_WARN_FORMAT", c.warnFormat, 1);
  if (c.msgFormat) setenv("MVN_MSG_FORMAT", c.msgFormat, 1);
  alert_setComponent("tester");
  alert_setFormatMode(c.mode);
  int line = c.line;
  const char *text = "abcdefghij";
  const char *start = text;
  // The column is the distance from start to current: column 4 points at 'e' and makes %c print 4.
  // The text has ten characters, which bounds the usable columns.
  const char *current = text + (c.column < 0 ? 0 : c.column);
  // A null pointer marks that part of the position as absent. The alert code gets addresses and
  // not values, so these locals must stay alive until the report is done.
  alert_setLocation(c.file, c.line < 0 ? nullptr : &line, c.column < 0 ? nullptr : &start,
                    c.column < 0 ? nullptr : &current);
  EXPECT_EQ(report(c.number, c.noLine), 1);
  ASSERT_EQ(capturedAlerts().size(), 1u);
  EXPECT_EQ(capturedAlerts()[0], c.expected);
  // The stored addresses point into this function's locals and must not be left behind when it
  // returns.
  alert_setLocation(nullptr, nullptr, nullptr, nullptr);
}

// In mode 1 a missing file and line leave their separators standing, hence ": : ". The
// Placeholders row covers the rest: %a gives the component, %n the number, %% a percent sign, the
// unknown %q just its letter, %m the system error, and a lone % at the end vanishes. A
// position-free report puts a fixed phrase where the file name would be, even when no file is set.
const LayoutCase kLayoutCases[] = {
    {"BuiltinError", 0, nullptr, nullptr, nullptr, "main.c", 7, -1, false, 140,
     std::string("main.c: 7: (140) ") + kOpen + "\n"},
    {"BuiltinWarning", 0, nullptr, nullptr, nullptr, "main.c", 7, -1, false, 107,
     "main.c: 7: (107) illegal # directive \"foo\" (warning)\n"},
    {"BuiltinMessageHasNoNumber", 0, nullptr, nullptr, nullptr, "main.c", 7, -1, false, 352,
     "main.c: 7: exiting with 3 errors\n"},
    {"BuiltinWithoutPosition", 0, nullptr, nullptr, nullptr, nullptr, -1, -1, false, 140,
     std::string("(140) ") + kOpen + "\n"},
    {"BuiltinEmptyFileIsNone", 0, nullptr, nullptr, nullptr, "", -1, -1, false, 107,
     "(107) illegal # directive \"foo\" (warning)\n"},
    {"BuiltinFileOnly", 0, nullptr, nullptr, nullptr, "main.c", -1, -1, false, 107,
     "main.c: (107) illegal # directive \"foo\" (warning)\n"},
    {"BuiltinPositionFree", 0, nullptr, nullptr, nullptr, "main.c", 7, -1, true, 140,
     std::string("Non line specific message: (140) ") + kOpen + "\n"},
    {"BuiltinIgnoresEnvironment", 0, "E %s", "W %s", "M %s", "main.c", 7, -1, false, 107,
     "main.c: 7: (107) illegal # directive \"foo\" (warning)\n"},
    {"FormatDefaultError", 1, nullptr, nullptr, nullptr, "main.c", 7, -1, false, 140,
     std::string("main.c: 7: (140) ") + kOpen + " (error)\n"},
    {"FormatDefaultWarning", 1, nullptr, nullptr, nullptr, "main.c", 7, -1, false, 107,
     "main.c: 7: (107) illegal # directive \"foo\" (warning)\n"},
    {"FormatDefaultMessage", 1, nullptr, nullptr, nullptr, "main.c", 7, -1, false, 352,
     "main.c: 7: exiting with 3 errors\n"},
    {"FormatWithoutPosition", 1, nullptr, nullptr, nullptr, nullptr, -1, -1, false, 140,
     std::string(": : (140) ") + kOpen + " (error)\n"},
    {"FormatPositionFree", 1, nullptr, nullptr, nullptr, "main.c", 7, -1, true, 140,
     std::string("Non line specific message: : (140) ") + kOpen + " (error)\n"},
    {"FormatPositionFreeWithoutFile", 1, nullptr, nullptr, nullptr, nullptr, 7, -1, true, 107,
     "Non line specific message: : (107) illegal # directive \"foo\" (warning)\n"},
    {"WarnFormatColumnNoNumber", 1, nullptr, "%f:%c: %s", nullptr, "main.c", 7, 4, false, 107,
     "main.c:4: illegal # directive \"foo\"\n"},
    {"ColumnWithoutPositionIsEmpty", 1, nullptr, "[%c]%s", nullptr, "main.c", 7, -1, false, 107,
     "[]illegal # directive \"foo\"\n"},
    {"Placeholders", 1, "%a|%n|%%|%q|%m|%s%", nullptr, nullptr, nullptr, -1, -1, false, 140,
     std::string("tester|140|%|q|No such file or directory|") + kOpen + "\n"},
    {"MessageFormat", 1, nullptr, nullptr, "note: %s", "main.c", 7, -1, false, 352,
     "note: exiting with 3 errors\n"},
};

// The last argument names each instance after its row, so a failure shows the case and not an
// index.
INSTANTIATE_TEST_SUITE_P(Alerts, Layout, testing::ValuesIn(kLayoutCases),
                         [](const testing::TestParamInfo<LayoutCase> &i) { return i.param.name; });

TEST_F(Alerts, SetFormatsDoesNotOverrideTheEnvironment) {
  setenv("MVN_ERR_FORMAT", "E:%s", 1);
  // Three outcomes in one call: the error format loses to the environment, the warning format is
  // taken, and null leaves the default for messages.
  alert_setFormats("X:%s", "W:%s", nullptr);
  alert_setFormatMode(1);
  report(140);
  report(107);
  report(352);
  ASSERT_EQ(capturedAlerts().size(), 3u);
  EXPECT_EQ(capturedAlerts()[0], std::string("E:") + kOpen + "\n");
  EXPECT_EQ(capturedAlerts()[1], "W:illegal # directive \"foo\"\n");
  EXPECT_EQ(capturedAlerts()[2], ": : exiting with 3 errors\n");
}

TEST_F(Alerts, FormatsAreReadFromTheEnvironmentAtInitialisation) {
  alert_setFormatMode(1);
  report(107);  // initialises with the defaults
  // Initialisation has already happened, so this value must have no effect on the next report.
  setenv("MVN_WARN_FORMAT", "late %s", 1);
  report(107);
  ASSERT_EQ(capturedAlerts().size(), 2u);
  EXPECT_EQ(capturedAlerts()[1], ": : (107) illegal # directive \"foo\" (warning)\n");
}

TEST_F(Alerts, SystemErrorIsTheOneAtTheStartOfTheReport) {
  // With errno 0 the system error is an empty text, not a phrase for success; the colon and blank
  // before it remain.
  errno = 0;
  EXPECT_EQ(alert_msg(140, "source", "y.c"), 1);
  EXPECT_EQ(capturedAlerts().at(0), "(140) can't open source file \"y.c\": \n");
}

// A pre-report hook that touches errno (it reads the caller's input) does
// not change the system error that a report shows, once-only or not.
void hookClobbersErrno(void) { errno = ENOENT; }

TEST_F(Alerts, PreHookDoesNotChangeTheSystemError) {
  alert_setPreHook(hookClobbersErrno);
  int line = 1;
  alert_setLocation("a.c", &line, nullptr, nullptr);
  // Set anew before each call because the hook leaves ENOENT behind. A report that read errno
  // after running the hook would say "No such file or directory".
  errno = EACCES;
  EXPECT_EQ(alert_msg(140, "source", "x.c"), 1);
  errno = EACCES;
  // Prints although the same message was just reported here: alert_msg does not leave a mark for
  // the once-only check.
  EXPECT_EQ(alert_msgOnce(140, "source", "x.c"), 1);
  // Changing the variable is enough to move the position, because the alert code holds its
  // address.
  line = 2;
  errno = EACCES;
  EXPECT_EQ(alert_msgOnceNoLine(140, "source", "y.c"), 1);
  alert_setLocation(nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(capturedAlerts().size(), 3u);
  EXPECT_EQ(capturedAlerts()[0],
            "a.c: 1: (140) can't open source file \"x.c\": Permission denied\n");
  EXPECT_EQ(capturedAlerts()[1],
            "a.c: 1: (140) can't open source file \"x.c\": Permission denied\n");
  EXPECT_EQ(capturedAlerts()[2],
            "Non line specific message: (140) can't open source file \"y.c\": Permission denied\n");
}

// --- thresholds, states, disable lists -------------------------------------------

struct ThresholdCase {
  int threshold;
  int number;
  // Also decides the return value: 1 for a printed report, 0 for a hidden one.
  bool printed;
};

class Threshold : public Alerts, public testing::WithParamInterface<ThresholdCase> {};

TEST_P(Threshold, WarningsBelowAreHidden) {
  const ThresholdCase &c = GetParam();
  alert_setWarningLevel(c.threshold);
  EXPECT_EQ(report(c.number), c.printed ? 1 : 0);
  EXPECT_EQ(capturedAlerts().size(), c.printed ? 1u : 0u);
  // The sum serves warnings and errors alike, and shows that a hidden report is not counted.
  EXPECT_EQ(alert_warningCount() + alert_errorCount(), c.printed ? 1u : 0u);
}

// A warning is printed when its level is not below the threshold. Message 1481 is hidden at 0 and
// shown at -1, and 111, whose level is 1, passes 0 but not 2. The error 140 is printed even at 5.
INSTANTIATE_TEST_SUITE_P(Alerts, Threshold,
                         testing::Values(ThresholdCase{0, 1481, false},
                                         ThresholdCase{0, 1470, false}, ThresholdCase{0, 107, true},
                                         ThresholdCase{0, 111, true}, ThresholdCase{-1, 1481, true},
                                         ThresholdCase{-9, 1289, true},
                                         ThresholdCase{2, 111, false},
                                         ThresholdCase{5, 140, true}));

TEST_F(Alerts, SetWarningLevelReturnsThePreviousThreshold) {
  // The first call returns the threshold in force after a reset, which is 0.
  EXPECT_EQ(alert_setWarningLevel(-9), 0);
  EXPECT_EQ(alert_setWarningLevel(3), -9);
}

struct DisableCase {
  const char *name;
  const char *list;
  int number;
  uint32_t expectedType;
};

class Disable : public Alerts, public testing::WithParamInterface<DisableCase> {};

TEST_P(Disable, TypeInEffect) {
  const DisableCase &c = GetParam();
  alert_disableMessages(c.list);
  // The record is allocated for the caller, who frees it. Its type already reflects the disable
  // list, so nothing needs to be reported to see the effect.
  alert_record *r = alert_lookup(c.number);
  EXPECT_EQ(r->a_type, c.expectedType);
  free(r);
}

// A plain number hides a warning, an error needs ":off" as well, and a fatal error resists both.
// The item 0 hides warnings and messages as a group, keeps errors, and makes the items after it
// void: in "0,140:off" message 140 stays an error.
const DisableCase kDisableCases[] = {
    {"WarningHidden", "1470", 1470, ALERT_SUPPRESSED},
    {"ErrorNotHiddenByPlainItem", "917", 917, ALERT_ERROR},
    {"ErrorHiddenWithOff", "917:off", 917, ALERT_SUPPRESSED},
    {"FatalNeverHidden", "296:off", 296, ALERT_FATAL},
    {"OtherNumbersUntouched", "1470,917:off", 107, ALERT_WARNING},
    {"SecondItemApplies", "1470,917:off", 917, ALERT_SUPPRESSED},
    {"ZeroHidesWarnings", "0", 107, ALERT_SUPPRESSED},
    {"ZeroHidesMessages", "0", 352, ALERT_SUPPRESSED},
    {"ZeroKeepsErrors", "0", 140, ALERT_ERROR},
    {"ZeroIgnoresTheRest", "0,140:off", 140, ALERT_ERROR},
    {"EmptyList", "", 107, ALERT_WARNING},
    {"NoList", nullptr, 107, ALERT_WARNING},
};

INSTANTIATE_TEST_SUITE_P(Alerts, Disable, testing::ValuesIn(kDisableCases),
                         [](const testing::TestParamInfo<DisableCase> &i) { return i.param.name; });

TEST_F(Alerts, HiddenErrorIsNotCounted) {
  alert_disableMessages("917:off");
  // Hiding takes the error out of the result as well as the output: it returns 0 and
  // errorsOccurred stays false.
  EXPECT_EQ(report(917), 0);
  EXPECT_TRUE(capturedAlerts().empty());
  EXPECT_FALSE(alert_errorsOccurred());
}

TEST_F(Alerts, DemotedErrorPrintsAtTheThresholdAndCountsAsWarning) {
  alert_setWarningLevel(4);
  alert_setMessageState(140, ALERT_STATE_DEMOTE);
  alert_record *r = alert_lookup(140);
  EXPECT_EQ(r->a_type, ALERT_WARNING);
  // A demoted error takes the current threshold as its level, here 4, so it is just high enough to
  // be printed.
  EXPECT_EQ(r->a_level, 4);
  free(r);
  EXPECT_EQ(report(140), 1);
  EXPECT_EQ(capturedAlerts().at(0), std::string("(140) ") + kOpen + " (warning)\n");
  EXPECT_EQ(alert_errorCount(), 0u);
  EXPECT_EQ(alert_warningCount(), 1u);
}

TEST_F(Alerts, PromotedWarningCountsAsError) {
  alert_setMessageState(111, ALERT_STATE_PROMOTE);
  EXPECT_EQ(report(111), 1);
  // The line loses its "(warning)" ending, since the type in effect is now error.
  EXPECT_EQ(capturedAlerts().at(0), "(111) redefining preprocessor macro \"M\" (a.h: 3)\n");
  EXPECT_EQ(alert_errorCount(), 1u);
  EXPECT_TRUE(alert_errorsOccurred());
  alert_record *r = alert_lookup(111);
  // Promotion changes the type and leaves the catalogue's level alone.
  EXPECT_EQ(r->a_level, 1);
  free(r);
}

TEST_F(Alerts, PushedStatesArePoppedAndTheLastTableStays) {
  alert_setMessageState(107, ALERT_STATE_HIDE);
  // Push, pop and clear act on the whole state table and are called with number 0. The pushed
  // table starts with the current states, so 107 still reads as hidden.
  alert_setMessageState(0, ALERT_STATE_PUSH);
  EXPECT_EQ(alert_getMessageState(107), ALERT_STATE_HIDE);
  alert_setMessageState(107, ALERT_STATE_NONE);
  alert_setMessageState(140, ALERT_STATE_OFF);
  EXPECT_EQ(alert_getMessageState(107), 0);
  // Going back discards both changes made since the push: 107 is hidden again and 140 has no
  // state.
  alert_setMessageState(0, ALERT_STATE_POP);
  EXPECT_EQ(alert_getMessageState(107), ALERT_STATE_HIDE);
  EXPECT_EQ(alert_getMessageState(140), 0);
  alert_setMessageState(0, ALERT_STATE_POP);  // the only table: nothing happens
  EXPECT_EQ(alert_getMessageState(107), ALERT_STATE_HIDE);
  alert_setMessageState(0, ALERT_STATE_CLEAR);
  EXPECT_EQ(alert_getMessageState(107), 0);
  alert_setMessageState(107, 9);  // not a state
  EXPECT_EQ(alert_getMessageState(107), 0);
}

TEST_F(Alerts, WarningsAsErrors) {
  report(107);
  EXPECT_FALSE(alert_errorsOccurred());
  // The setting is applied when the question is asked, so it also covers the warning counted
  // before it was switched on.
  alert_setWarningsAsErrors(1);
  EXPECT_TRUE(alert_errorsOccurred());
}

// --- lookups -------------------------------------------------------------------

TEST_F(Alerts, LookupOfCatalogueRows) {
  struct {
    int number;
    uint32_t type;
    int level;
    const char *text;
  } rows[] = {
      {1, ALERT_MESSAGE, 0, "too many errors (%u)"},
      {141, ALERT_FATAL, 0, "can't open %s file \"%s\": %m"},
      {917, ALERT_ERROR, 0, "argument too long"},
      {1470, ALERT_WARNING, -5, "trigraph sequence \"??%c\" replaced"},
      {1501, ALERT_WARNING, 0, "assertion failure: %s (%s:%d) "},
      {999, ALERT_ERROR, 0,
       "An error, warning or message was generated, but no description is available"},
      {-3, ALERT_ERROR, 0,
       "An error, warning or message was generated, but no description is available"},
  };
  for (const auto &row : rows) {
    alert_record *r = alert_lookup(row.number);
    // The field is unsigned, so -3 is compared as 4294967293.
    EXPECT_EQ(r->a_number, static_cast<uint32_t>(row.number));
    EXPECT_EQ(r->a_type, row.type) << row.number;
    EXPECT_EQ(r->a_level, row.level) << row.number;
    EXPECT_STREQ(r->a_text, row.text);
    free(r);
  }
  EXPECT_TRUE(alert_isKnownNumber(0));
  // The upper bound: 1503 is accepted and 1504 is not. Negative numbers are rejected, while 0
  // counts as known.
  EXPECT_TRUE(alert_isKnownNumber(1503));
  EXPECT_FALSE(alert_isKnownNumber(1504));
  EXPECT_FALSE(alert_isKnownNumber(-1));
  EXPECT_EQ(std::string(alert_messageFile()), installation.messages);
}

TEST_F(Alerts, UndescribedNumberReportsAsError) {
  EXPECT_EQ(alert_msg(999), 1);
  EXPECT_EQ(capturedAlerts().at(0),
            "(999) An error, warning or message was generated, but no description is available\n");
  // A number without a description still raises the error count.
  EXPECT_EQ(alert_errorCount(), 1u);
}

TEST_F(Alerts, LoadMessagesKeepsTheFileInUse) {
  alert_loadMessages();
  EXPECT_EQ(std::string(alert_messageFile()), installation.messages);
  alert_loadMessages();
  EXPECT_EQ(std::string(alert_messageFile()), installation.messages);
}

// --- counting and ending ---------------------------------------------------------

void cleanupToStderr(int status) { fprintf(stderr, "CLEANUP(%d)\n", status); }

// Numbered lines on standard error, so that a death test can see them.
int lineNo = 0;
// Only death test statements install this function, and they run in a child process. The parent's
// counter therefore stays 0 and each such test numbers its lines from 1.
void numberedToStderr(const char *line) { fprintf(stderr, "#%d:%s", ++lineNo, line); }

TEST_F(Alerts, ErrorLimitEndsTheProgramAfterTheLimit) {
  // The limit is 20 by default. Errors 1 to 20 are printed; the 21st is replaced by the "too many
  // errors" line, then cleanup runs and the process exits with 1. The loop asks for 30 so that it
  // cannot finish normally when the limit works.
  EXPECT_EXIT(
      {
        alert_setFunc(numberedToStderr);
        alert_setCleanup(cleanupToStderr);
        for (int i = 0; i < 30; ++i) alert_msg(917);
      },
      testing::ExitedWithCode(1),
      "#20:\\(917\\) argument too long\n#21:too many errors \\(21\\)\nCLEANUP\\(1\\)\n$");
}

TEST_F(Alerts, ErrorLimitZero) {
  // The setter returns the previous limit, which confirms the default of 20.
  EXPECT_EQ(alert_setMaxErrors(0), 20);
  // With a limit of 0 the very first error is already over it, so its own text never appears. No
  // cleanup function is set, and the pattern allows nothing after the limit line.
  EXPECT_EXIT(
      {
        alert_setFunc(numberedToStderr);
        alert_msg(917);
      },
      testing::ExitedWithCode(1), "^#1:too many errors \\(1\\)\n$");
}

TEST_F(Alerts, FatalEndsThroughCleanup) {
  // The pattern is anchored at both ends, so the test fails if control comes back from the fatal
  // report and prints the last line.
  EXPECT_EXIT(
      {
        alert_setFunc(numberedToStderr);
        alert_setCleanup(cleanupToStderr);
        errno = ENOENT;
        alert_msg(141, "command", "x.cmd");
        fprintf(stderr, "not reached\n");
      },
      testing::ExitedWithCode(1),
      "^#1:\\(141\\) can't open command file \"x.cmd\": No such file or "
      "directory\nCLEANUP\\(1\\)\n$");
}

TEST_F(Alerts, WarningsDoNotCountTowardsTheLimit) {
  // The limit is 1, so five warnings must leave room for exactly one error. That error reaches the
  // limit without passing it; a second one would end the test program.
  alert_setMaxErrors(1);
  for (int i = 0; i < 5; ++i) report(107);
  EXPECT_EQ(alert_warningCount(), 5u);
  EXPECT_EQ(report(917), 1);
  EXPECT_EQ(alert_errorCount(), 1u);
}

// --- reports with a type text ----------------------------------------------------

struct TypedCase {
  // Either a letter for the kind of report or a number that is taken as a warning level.
  const char *type;
  int threshold;
  bool printed;
  // Whether the error count goes up. The warning count stays at 0 in every row, even when a line
  // ending in "(warning)" is printed.
  bool counted;
  const char *expected;
};

class Typed : public Alerts, public testing::WithParamInterface<TypedCase> {};

TEST_P(Typed, KindAndLevel) {
  const TypedCase &c = GetParam();
  alert_setWarningLevel(c.threshold);
  EXPECT_EQ(alert_msgf(5, c.type, "text %d", 9), c.printed ? 1 : 0);
  EXPECT_EQ(alert_errorCount(), c.counted ? 1u : 0u);
  EXPECT_EQ(alert_warningCount(), 0u);
  if (c.printed)
    EXPECT_EQ(capturedAlerts().at(0), c.expected);
  else
    EXPECT_TRUE(capturedAlerts().empty());
}

// Upper and lower case E are the same, and M prints the bare text without number or ending. "3"
// passes threshold 0, while "-1" needs a threshold of -1; "-x" and "W" are no numbers and still
// print as warnings at 0. At threshold 11 even E and F are hidden and uncounted, and F does not
// end the program.
INSTANTIATE_TEST_SUITE_P(Alerts, Typed,
                         testing::Values(TypedCase{"E", 0, true, true, "(5) text 9\n"},
                                         TypedCase{"e", 0, true, true, "(5) text 9\n"},
                                         TypedCase{"M", 0, true, false, "text 9\n"},
                                         TypedCase{"3", 0, true, false, "(5) text 9 (warning)\n"},
                                         TypedCase{"-1", 0, false, false, ""},
                                         TypedCase{"-1", -1, true, false, "(5) text 9 (warning)\n"},
                                         TypedCase{"-x", 0, true, false, "(5) text 9 (warning)\n"},
                                         TypedCase{"W", 0, true, false, "(5) text 9 (warning)\n"},
                                         TypedCase{"E", 11, false, false, ""},
                                         TypedCase{"F", 11, false, false, ""}));

TEST_F(Alerts, PrintfHasNumberZero) {
  EXPECT_EQ(alert_printf("E", "bad %s", "thing"), 1);
  // A report made this way carries no message number of its own, so 0 is shown in its place.
  EXPECT_EQ(capturedAlerts().at(0), "(0) bad thing\n");
  EXPECT_EQ(alert_errorCount(), 1u);
}

int hookCalls = 0;
void countingHook(void) { ++hookCalls; }

TEST_F(Alerts, PreHookRunsBeforePrintedReportsOnly) {
  hookCalls = 0;
  alert_setPreHook(countingHook);
  EXPECT_EQ(alert_getPreHook(), countingHook);
  report(107);
  report(1470);  // below the threshold: no hook
  alert_printf("M", "x");
  alert_plain("y");
  // The two calls come from 107 and from alert_printf. The hidden 1470 does not run the hook, and
  // neither does the printed alert_plain line.
  EXPECT_EQ(hookCalls, 2);
}

// --- once-only reports -----------------------------------------------------------

TEST_F(Alerts, OncePerNumberFileAndLine) {
  int line = 3;
  alert_setLocation("a.c", &line, nullptr, nullptr);
  EXPECT_EQ(alert_msgOnce(107, "x"), 1);
  EXPECT_EQ(alert_msgOnce(107, "y"), 0);
  EXPECT_EQ(alert_msgOnce(1481, "f", "g"), 0);  // hidden: not remembered
  // The same number in the same file is new again on another line.
  line = 4;
  EXPECT_EQ(alert_msgOnce(107, "x"), 1);
  alert_setLocation("b.c", &line, nullptr, nullptr);
  EXPECT_EQ(alert_msgOnce(107, "x"), 1);
  alert_setWarningLevel(-1);
  line = 3;
  alert_setLocation("a.c", &line, nullptr, nullptr);
  EXPECT_EQ(alert_msgOnce(1481, "f", "g"), 1);
  EXPECT_EQ(alert_msgOnce(1481, "f", "g"), 0);
  alert_setLocation(nullptr, nullptr, nullptr, nullptr);
  // Without any position the once-only rule still holds: the first report prints and the repeat
  // does not.
  EXPECT_EQ(alert_msgOnceNoLine(107, "z"), 1);
  EXPECT_EQ(alert_msgOnceNoLine(107, "z"), 0);
  EXPECT_EQ(capturedAlerts().size(), 5u);
}

// --- output --------------------------------------------------------------------------

TEST_F(Alerts, OutputHookKeepsStandardErrorClean) {
  testing::internal::CaptureStderr();
  report(107);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // A null output function sends lines to standard error again.
  alert_setFunc(nullptr);
  testing::internal::CaptureStderr();
  report(107);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "(107) illegal # directive \"foo\" (warning)\n");
}

TEST_F(Alerts, LongTextsAreCut) {
  std::string big(2000, 'b');
  alert_printf("M", "%s", big.c_str());
  // 510 characters and the newline; the cut never costs the line its ending.
  EXPECT_EQ(capturedAlerts().at(0), std::string(510, 'b') + "\n");

  alert_printf("E", "%s", big.c_str());
  // The four characters of "(0) " count towards the same 510, which leaves 506 for the text.
  EXPECT_EQ(capturedAlerts().at(1), "(0) " + std::string(506, 'b') + "\n");

  std::string huge(10000, 'p');
  alert_plain("%s", huge.c_str());
  // Plain lines have a larger limit of 8190 characters before the newline.
  EXPECT_EQ(capturedAlerts().at(2), std::string(8190, 'p') + "\n");

  std::string format;
  // Twenty copies of a text cut to 510 characters would make 10200, so the assembled line itself
  // has to be cut at 8190.
  for (int i = 0; i < 20; ++i) format += "%s";
  setenv("MVN_MSG_FORMAT", format.c_str(), 1);
  alert_setFormats(nullptr, nullptr, nullptr);
  alert_setFormatMode(1);
  alert_printf("M", "%s", big.c_str());
  EXPECT_EQ(capturedAlerts().at(3), std::string(8190, 'b') + "\n");
}

// A file name that would fill the line (a line-marker name of any length)
// gives way, shortened to its end, so that the text stands whole.
TEST_F(Alerts, LongFileNamesLeaveTheTextWhole) {
  // The name is 9007 characters long, more than a whole line can hold.
  std::string name = std::string(9000, 'd') + "/tail.c";
  int line = 7;
  alert_setLocation(name.c_str(), &line, nullptr, nullptr);
  const struct {
    int mode;
    const char *format;  // MVN_WARN_FORMAT, or NULL
    size_t names;        // places of the name in the line
    const char *after;   // what follows the last name
  } cases[] = {
      {0, nullptr, 1, ": 7: (107) illegal # directive \"foo\" (warning)\n"},
      {1, nullptr, 1, ": 7: (107) illegal # directive \"foo\" (warning)\n"},
      {1, "%f|%f|%s", 2, "|illegal # directive \"foo\"\n"},
  };
  for (const auto &c : cases) {
    // The format has to be in the environment before the reset, so that the following report
    // initialises with it.
    if (c.format) setenv("MVN_WARN_FORMAT", c.format, 1);
    alert_reset();
    captureAlerts();
    alert_setLocation(name.c_str(), &line, nullptr, nullptr);
    alert_setFormatMode(c.mode);
    ASSERT_EQ(report(107), 1);
    const std::string &got = capturedAlerts().at(0);
    // The longest line: 8190 characters and the newline.
    EXPECT_LE(got.size(), 8191u) << c.mode;
    ASSERT_GE(got.size(), strlen(c.after));
    // The end is compared on its own because the length of the shortened name is not fixed here.
    EXPECT_EQ(got.substr(got.size() - strlen(c.after)), c.after) << c.mode;
    // Each place holds the end of the name after "...".
    EXPECT_EQ(got.compare(0, 3, "..."), 0) << c.mode;
    // Counts the places where the part occurs. The search resumes one character after each hit, so
    // overlapping matches count too and a run of four dots would give 2.
    auto count = [&got](const char *part) {
      size_t n = 0;
      for (size_t at = got.find(part); at != std::string::npos; at = got.find(part, at + 1)) ++n;
      return n;
    };
    // In the row with two %f both places are shortened separately, each with its own dots and its
    // own tail.
    EXPECT_EQ(count("..."), c.names) << c.mode;
    EXPECT_EQ(count("d/tail.c"), c.names) << c.mode;
    // Otherwise this row's format would leak into the report after the loop.
    unsetenv("MVN_WARN_FORMAT");
  }
  // A name that fits stays whole.
  std::string fits(3000, 'e');
  alert_setLocation(fits.c_str(), &line, nullptr, nullptr);
  alert_setFormatMode(0);
  ASSERT_EQ(report(107), 1);
  // Taken from the back because the last round of the loop has already left a line in the capture.
  EXPECT_EQ(capturedAlerts().back(), fits + ": 7: (107) illegal # directive \"foo\" (warning)\n");
}

TEST_F(Alerts, PlainAndContinuedLines) {
  alert_plain("plain %d", 1);
  alert_plain("ends in newline\n");
  // The first argument tells whether the line ends: 0 keeps it open, 1 closes it. The three pieces
  // "a=1", " b" and " c" arrive as one line, and the next piece starts a new one with its own tab.
  alert_appendLine(0, "a=%d", 1);
  alert_appendLine(0, " b");
  alert_appendLine(1, " c");
  alert_appendLine(1, "d");
  ASSERT_EQ(capturedAlerts().size(), 4u);
  EXPECT_EQ(capturedAlerts()[0], "plain 1\n");
  // The newline is added without looking at the text, so a text that already ends in one yields an
  // empty line after it.
  EXPECT_EQ(capturedAlerts()[1], "ends in newline\n\n");
  EXPECT_EQ(capturedAlerts()[2], "\ta=1 b c\n");
  EXPECT_EQ(capturedAlerts()[3], "\td\n");
  EXPECT_EQ(alert_errorCount(), 0u);
}

// --- messages files --------------------------------------------------------------

const char kMalformed[] =
    "# comment\n"
    "100\tE\tfine\n"
    "\n"
    "abc\tE\tno number\n"
    "20000\tE\ttoo big\n"
    "101\n"
    "102\tE\n"
    "103\tX\todd type\n"
    "104   E  two blanks before the text\n";

class MalformedCatalogue : public Alerts {
 protected:
  MalformedCatalogue() : Alerts(kMalformed) {}
};

TEST_F(MalformedCatalogue, RowsAreReportedAndReadingGoesOn) {
  // The first lookup is what reads the catalogue, so the complaints about its rows appear only
  // now.
  alert_record *r = alert_lookup(100);
  EXPECT_EQ(r->a_type, ALERT_ERROR);
  free(r);
  std::vector<std::string> expected;
  for (int line : {3, 4, 5, 6, 7, 8})
    expected.push_back("Malformed error information on line " + std::to_string(line) +
                       ", in file " + installation.messages + "\n\n");
  EXPECT_EQ(capturedAlerts(), expected);
  // Complaints about the catalogue do not count as errors of the program being run.
  EXPECT_EQ(alert_errorCount(), 0u);

  r = alert_lookup(102);  // no text: not stored
  EXPECT_STREQ(r->a_text,
               "An error, warning or message was generated, but no description is available");
  free(r);
  r = alert_lookup(104);
  // One blank after the type is the separator; the second belongs to the text.
  EXPECT_STREQ(r->a_text, " two blanks before the text");
  free(r);
  // The range of known numbers follows the catalogue in use, whose highest stored row here is 104.
  EXPECT_TRUE(alert_isKnownNumber(104));
  EXPECT_FALSE(alert_isKnownNumber(105));
}

TEST_F(MalformedCatalogue, UnknownTypePrintsAsWarningUncountedAndUnfiltered) {
  alert_setWarningLevel(9);
  alert_record *r = alert_lookup(103);
  // The lookup above read the file and reported its bad rows; they are dropped so that index 0 is
  // the message under test.
  capturedAlerts().clear();
  EXPECT_EQ(r->a_type, ALERT_MALFORMED);
  free(r);
  // Printed despite the threshold of 9: a row of unknown type is stored, but neither the warning
  // filter nor the counters apply to it.
  EXPECT_EQ(alert_msg(103), 1);
  EXPECT_EQ(capturedAlerts().at(0), "(103) odd type (warning)\n");
  EXPECT_EQ(alert_errorCount() + alert_warningCount(), 0u);
}

TEST_F(Alerts, OutsideMessagesFileReplacesTextsSafely) {
  ScratchDir dir;
  std::string edf = dir.file("edf.txt");
  writeFile(edf,
            "140\t0\tcannot open the %s file \"%s\" (%m)\n"
            "917\tE\ttoo long %s\n"
            "111\t1\tmacro %s redefined at %s line %d\n"
            "107\t0\t%n%s\n"
            "1470\t-5\ttrigraph %s\n"
            "141\tF\t%2$s %1$s\n"
            "5000\tE\tonly here\n");
  EXPECT_FALSE(alert_useMessageFile(nullptr));
  EXPECT_FALSE(alert_useMessageFile(dir.file("missing").c_str()));
  EXPECT_TRUE(alert_useMessageFile(edf.c_str()));
  // Naming the file already in use is accepted as well.
  EXPECT_TRUE(alert_useMessageFile(edf.c_str()));
  EXPECT_EQ(std::string(alert_messageFile()), edf);

  // An outside text replaces the catalogue's only when its conversions suit the arguments passed
  // for that number. The new text of 111 takes two strings and an integer, matching "M", "a.h" and
  // 3, so it is used; the texts for 917, 107, 1470 and 141 do not fit and are refused. Number 5000
  // has no catalogue row, and the outside file cannot add one.
  struct {
    int number;
    uint32_t type;
    const char *text;
  } rows[] = {
      {140, ALERT_ERROR, "cannot open the %s file \"%s\" (%m)"},  // types stay the catalogue's
      {917, ALERT_ERROR, "argument too long"},  // takes an argument the code never passes
      {111, ALERT_WARNING, "macro %s redefined at %s line %d"},
      {107, ALERT_WARNING, "illegal # directive \"%s\""},            // %n
      {1470, ALERT_WARNING, "trigraph sequence \"??%c\" replaced"},  // a string for a character
      {141, ALERT_FATAL, "can't open %s file \"%s\": %m"},           // positional arguments
      {5000, ALERT_ERROR,
       "An error, warning or message was generated, but no description is available"},
  };
  for (const auto &row : rows) {
    alert_record *r = alert_lookup(row.number);
    EXPECT_EQ(r->a_type, row.type) << row.number;
    EXPECT_STREQ(r->a_text, row.text) << row.number;
    free(r);
  }
  EXPECT_EQ(report(107), 1);
  EXPECT_EQ(capturedAlerts().at(0), "(107) illegal # directive \"foo\" (warning)\n");
  EXPECT_EQ(report(140), 1);
  EXPECT_EQ(capturedAlerts().at(1),
            "(140) cannot open the source file \"x.c\" (No such file or directory)\n");
}

// --- finding the messages file ---------------------------------------------------------

class NoInstallation : public testing::Test {
 protected:
  // Unlike the Alerts fixture this one sets up no installation, so the search for a messages file
  // has to go on to other places.
  void SetUp() override {
    reg_reset();
    alert_reset();
    zvinstdir_reset();
    captureAlerts();
    // The directory comes back as an allocated string, which is copied and then freed.
    char *c = osdep_getcwd();
    cwd = c;
    free(c);
    // Moves to a scratch directory, so that the relative name en_msgs.txt finds only what a test
    // puts there.
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
  }
  void TearDown() override {
    // The process must leave the scratch directory before the dir member is destroyed, and later
    // tests expect the old one.
    EXPECT_EQ(chdir(cwd.c_str()), 0);
    alert_reset();
  }
  ScratchDir dir;
  std::string cwd;
};

TEST_F(NoInstallation, BuiltInCatalogueThroughATemporaryFile) {
  ASSERT_EQ(zvinstdir(ZVINSTDIR_VERSION), nullptr);  // the test program is not in a "bin" directory
  // Only the lookup matters here: it makes the alert code find and read its catalogue. The record
  // itself is not used.
  alert_record *r = alert_lookup(1);
  free(r);
  std::string path = alert_messageFile();
  EXPECT_EQ(path.rfind("/tmp/zv", 0), 0u) << path;
  // The built-in catalogue is a byte array with a separate size, so the comparison uses that
  // length and does not depend on a terminating null.
  std::string builtin(reinterpret_cast<const char *>(alert_builtinCatalogue),
                      alert_builtinCatalogueSize);
  EXPECT_EQ(readFile(path), builtin);

  // A copy that vanished is written again.
  unlink(path.c_str());
  std::string again = alert_findMessageFile();
  EXPECT_EQ(readFile(again), builtin);
}

// The first report reads the catalogue (looking in places that do not
// exist); the system error it shows is still the caller's.
TEST_F(NoInstallation, FirstReportShowsTheCallersSystemError) {
  struct {
    // Both functions share this variadic signature, so one loop can test them through a pointer.
    int (*report)(int, ...);
    const char *name;
  } cases[] = {{alert_msg, "alert_msg"}, {alert_msgOnce, "alert_msgOnce"}};
  for (const auto &c : cases) {
    // Each round has to start over, because only the first report after a reset reads the
    // catalogue.
    alert_reset();
    captureAlerts();
    // Chosen to differ from ENOENT, the error that looking for absent files would leave in errno.
    errno = EACCES;
    EXPECT_EQ(c.report(140, "source", "x.c"), 1) << c.name;
    ASSERT_EQ(capturedAlerts().size(), 1u) << c.name;
    EXPECT_EQ(capturedAlerts()[0], "(140) can't open source file \"x.c\": Permission denied\n")
        << c.name;
  }
}

// A messages file that is there but cannot be read leaves the main table
// empty: every numbered message is the undescribed error, nothing breaks.
TEST_F(NoInstallation, UnreadableCatalogueMakesEveryMessageUndescribed) {
  // Binding a Unix socket to a path creates a file entry that fopen cannot open, even for root,
  // whom permission bits would not stop.
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  strcpy(address.sun_path, "en_msgs.txt");  // exists, but fopen cannot open it
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  // Closing the socket does not remove its entry from the directory, so the file is still there
  // when the catalogue is looked for.
  close(s);

  EXPECT_EQ(alert_msg(917), 1);
  // In the full catalogue 296 is fatal and would end the program. Without its row it is an
  // ordinary undescribed error, and the call returns.
  EXPECT_EQ(alert_msgOnce(296), 1);
  // The item 0 hides warnings and messages. Number 107 is now an undescribed error, so it is still
  // printed and brings the count to 3.
  alert_disableMessages("0");
  EXPECT_EQ(alert_msg(107, "x"), 1);
  ASSERT_EQ(capturedAlerts().size(), 3u);
  EXPECT_EQ(capturedAlerts()[0],
            "(917) An error, warning or message was generated, but no description is available\n");
  EXPECT_EQ(capturedAlerts()[1],
            "(296) An error, warning or message was generated, but no description is available\n");
  EXPECT_EQ(alert_errorCount(), 3u);
  alert_record *r = alert_lookup(1);
  EXPECT_EQ(r->a_type, ALERT_ERROR);
  free(r);
  EXPECT_FALSE(alert_isKnownNumber(1));
}

TEST_F(NoInstallation, CatalogueInTheCurrentDirectoryIsCheckedLikeAnOutsideFile) {
  writeFile("en_msgs.txt", "917\tE\ttoo long %s\n5000\tE\tplain text\n");
  alert_record *r = alert_lookup(917);
  EXPECT_EQ(std::string(alert_messageFile()), "en_msgs.txt");
  EXPECT_EQ(r->a_type, ALERT_ERROR);
  // The text asks for a string argument that reports of 917 do not pass, so it is refused here as
  // it is for an outside file.
  EXPECT_STRNE(r->a_text, "too long %s");
  free(r);
  r = alert_lookup(5000);
  // Here the file serves as the catalogue itself, so a number found only in it keeps its text; as
  // an outside file it could not add 5000.
  EXPECT_STREQ(r->a_text, "plain text");
  free(r);
  EXPECT_EQ(alert_msg(917), 1);  // must not read an argument that was never passed
}

}  // namespace
