// Helpers of the driver unit tests: a fresh driver on the staged
// installation, and the first steps of its main routine on a command line.
#ifndef ZV_TEST_DRIVER_FIXTURE_H
#define ZV_TEST_DRIVER_FIXTURE_H

#include <string>
#include <vector>

struct mem_space;
struct vector;

// Resets every module of the driver and makes the staged installation the
// installation of this process.
void resetDriver();
// The target's part of it (kor18_fixture.cpp, midrange_fixture.cpp): what
// the target's modules keep for the run is released before the driver's
// state goes, and the modules are reset after it.
void releaseTargetState();
void resetTargetState();

// The option steps of the driver on the words (the program name is added):
// returns the stop flag.  Messages of these steps are written to the file
// `messages` when it is given (the driver's -E option).
bool driverOptions(std::vector<std::string> words, const std::string &messages = "");

// driverOptions and then the settling steps (classification, device
// configuration).
void driverSettle(std::vector<std::string> words, const std::string &messages = "");

// A file of the test program's scratch directory (removed when the tests
// end) with this text; returns its path.
std::string scratchFile(const std::string &name, const std::string &text);

// The linker class options of a space, joined by blanks.
std::string classOptions(mem_space *space);
// A vector of strings as std::strings.
std::vector<std::string> strings(vector *v);

// Standard error as it was when the test started comes back at the end of
// each test (the driver joins it to its -E file or to standard output).
struct KeepStderr {
  KeepStderr();
  ~KeepStderr();
  int saved;
};

// The driver joins standard error to standard output once it has printed
// its banner: a death test that looks for a message sends standard output
// to standard error first.
void stdoutToStderr();
#define EXPECT_DRIVER_FATAL(statement, pattern) \
  EXPECT_EXIT(                                  \
      {                                         \
        stdoutToStderr();                       \
        statement;                              \
      },                                        \
      testing::ExitedWithCode(1), pattern)

#endif
