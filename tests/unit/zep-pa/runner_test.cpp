/*
 * Starts real child processes through pa::PARunner and checks the exit status, the two captured
 * outputs and the exception for a child that dies. Scripts go through runShell, which hands them
 * to sh; the test for a missing program calls Run directly, since a shell would start without
 * trouble.
 */
#include <gtest/gtest.h>

#include <string>

#include "pa/CommandLine.h"
#include "pa/PAException.h"
#include "pa/PARunner.h"

namespace {

struct RunResult {
  int status;
  std::vector<char> out, err;
};

RunResult runShell(const std::string &script) {
  RunResult r;
  pa::PARunner runner;
  r.status = runner.Run({"sh", "-c", script}, r.out, r.err);
  return r;
}

TEST(PaRunner, StatusAndTexts) {
  struct Case {
    const char *script;
    int status;
    std::string out, err;  // each with its one terminating zero byte
  } cases[] = {
      {"exit 0", 0, std::string(1, '\0'), std::string(1, '\0')},
      {"echo out; echo err >&2; exit 3", 3, std::string("out\n\0", 5), std::string("err\n\0", 5)},
      {"printf 'a\\000'", 0, std::string("a\0", 2), std::string(1, '\0')},
      // more than a pipe holds on stderr before anything on stdout
      {"head -c 200000 /dev/zero | tr '\\000' e >&2; echo done", 0, std::string("done\n\0", 6),
       std::string(200000, 'e') + std::string(1, '\0')},
  };
  for (const Case &c : cases) {
    RunResult r = runShell(c.script);
    EXPECT_EQ(r.status, c.status) << c.script;
    // Comparing from begin to end takes in the zero bytes, so a missing or doubled terminator
    // shows. The printf script writes a zero itself and still yields just one.
    EXPECT_EQ(std::string(r.out.begin(), r.out.end()), c.out) << c.script;
    EXPECT_EQ(std::string(r.err.begin(), r.err.end()), c.err) << c.script;
  }
}

TEST(PaRunner, ProgramThatCannotBeStarted) {
  pa::PARunner runner;
  std::vector<char> out, err;
  int status = runner.Run({"zeppa-no-such-program"}, out, err);
  // A failed start gives status 1 with the message in the stdout buffer, not an exception.
  EXPECT_EQ(status, 1);
  EXPECT_NE(std::string(out.data()).find(": _pa_spawnvp: execvp() failed"), std::string::npos)
      << out.data();
}

TEST(PaRunner, ChildKilledBySignal) {
  for (bool verbose : {false, true}) {
    pa::verboseOutput = verbose;
    testing::internal::CaptureStdout();
    try {
      // The shell kills itself, so there is no exit status to return.
      runShell("kill -9 $$");
      ADD_FAILURE() << "no exception";
    } catch (const pa::PAException &e) {
      EXPECT_STREQ(e.what(), "_cwait() failed");
      EXPECT_EQ(e.function(), "Wait");
    }
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, verbose ? "Child signaled\n\n" : "");
  }
  pa::verboseOutput = false;
}

}  // namespace
