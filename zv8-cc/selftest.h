// selftest: the installation's self test (--selftest) and the writer of
// the hash list that its integrity test checks (--selfinit).
//
// The tests, in this order: the documentation is there ("docs"), the
// installed files are those the hash list "manifest" of the version
// directory describes ("integrity"), a trial compile for every supported
// device succeeds ("compile") and a trial assembly through kor-as for every
// KOR device ("kor-as").  The trial builds work in a private temporary
// directory, removed afterwards.  Each test reports pass or fail; what went
// wrong is collected as problems and listed at the end.  Everything is
// printed only while the verbose count is positive (-v, or --selftest with
// no test named).
#ifndef ZV_SELFTEST_H
#define ZV_SELFTEST_H

#include <string>
#include <vector>

struct vector;

// One test of the table.
struct SelfTest {
  const char *name;
  const char *description;
  bool (*run)(const char *argument);  // true when the test passed
};

// A test queued by --selftest=<list>, with the text after its name.
struct QueuedTest {
  const SelfTest *test;
  const char *argument;  // null when the part was the name alone
};

struct SelfTestState {
  std::vector<std::string> problems;  // in the order found
};
extern SelfTestState selftest_state;

// The tests, in table order, ended by a row whose name is null.
const SelfTest *selftest_table(void);

// The tests a --selftest argument (the text after "=", or null) queues:
// each comma-separated part that begins with a test's name (any case), with
// the text after the name and one separator as its argument.
std::vector<QueuedTest> selftest_queue(const char *argument);

// Device families of the trial compile.
enum : unsigned {
  SELFTEST_MIDRANGE = 1,
  SELFTEST_KOR18 = 2,
  SELFTEST_ZEP = 4,
  SELFTEST_ALL = 7,
};

// The families a "compile" argument selects: "zep", "kor" (the mid-range
// family), "kor18", "kor:kor18" or "kor18:kor"; anything else, or none,
// selects all.
unsigned selftest_families(const char *argument);

// Runs the queued tests (all four when none is named, with the report
// printed) and returns 0 when every one passed, 1 otherwise.
int selftest(const char *argument);

// Writes the hash list of the installation (the version directory named
// by `argument`, or the one this program belongs to) to its "manifest":
// 0 on success, 1 on failure.
int selfinit(const char *argument);

// Runs a command (program path first, strings) and returns its exit status;
// -1 for an empty command.
int doexec(vector *command);

// True when a name in `dir` other than "." and ".." contains `stem`, both
// compared in lower case.
bool findFileLike(const char *stem, const char *dir);

// Removes every file of `dir` whose name begins with `name` less its
// extension.
void compile_cleanup(const char *dir, const char *name);

#endif
