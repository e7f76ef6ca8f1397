// Running programs: exit statuses, signals, captured output, the status
// table of captured streams.
#include "frame_util.h"
#include "osdep.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The result is the shell's exit status, or -1 when a signal ends it. The full path is needed
// because osdep_execute does not look through PATH.
int sh(const char *script) {
  char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>(script),
                  nullptr};
  return osdep_execute("/bin/sh", argv);
}

// Appends exactly the n bytes of each read, so a short last block adds nothing stale. The stream
// stays open: the caller still needs it for osdep_pclose, which gives the status.
std::string readAll(FILE *f) {
  std::string s;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
  return s;
}

TEST(Execute, ExitStatuses) {
  // 127 is also what a shell returns for a command it cannot find; here it must come back
  // unchanged, apart from the -1 of a program that never started.
  struct {
    const char *script;
    int status;
  } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"exit 127", 127}};
  for (const auto &c : cases) EXPECT_EQ(sh(c.script), c.status) << c.script;
}

TEST(Execute, KilledBySignal) {
  testing::internal::CaptureStderr();
  // $$ is the shell's own process id, so the started program itself dies and has no exit status to
  // return.
  EXPECT_EQ(sh("kill -9 $$"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "/bin/sh: signal 9 \n");
}

TEST(Execute, ProgramThatCannotBeStarted) {
  char *argv[] = {const_cast<char *>("nothing"), nullptr};
  testing::internal::CaptureStderr();
  EXPECT_EQ(osdep_execute("/nonexistent/program", argv), -1);
  ScratchDir dir;
  writeFile(dir.file("not-executable"), "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(osdep_execute(dir.file("not-executable").c_str(), argv), -1);
  // A failed start prints nothing, while death by a signal, which also gives -1, is reported on
  // stderr.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Execute, NoSearchOfPath) {
  char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>("exit 0"),
                  nullptr};
  EXPECT_EQ(osdep_execute("sh", argv), -1);
}

TEST(Execute, EnvironmentIsPassedOn) {
  osdep_setenv("ZV_FRAME_RUN_VAR", "passed");
  EXPECT_EQ(sh("test \"$ZV_FRAME_RUN_VAR\" = passed"), 0);
}

TEST(Popen, CapturesOutputAndErrorAndKeepsTheStatus) {
  // Both echoes arrive in one stream in the order written, and the argument list must end with
  // nullptr.
  FILE *f = osdep_popen("/bin/sh", "-c", "echo out; echo err >&2; exit 4", nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(readAll(f), "out\nerr\n");
  EXPECT_EQ(osdep_pclose(f), 4);
}

TEST(Popen, MissingProgramStartsNothing) {
  EXPECT_EQ(osdep_popen("/nonexistent/program", nullptr), nullptr);
}

TEST(Popen, StandardStreamsAreRestored) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  FILE *f = osdep_popen("/bin/sh", "-c", "echo inside", nullptr);
  ASSERT_NE(f, nullptr);
  printf("after\n");
  // stdout is buffered: flushing puts the text into the capture before the next program is
  // started.
  fflush(stdout);
  fprintf(stderr, "after-err\n");
  FILE *g = osdep_popen("/bin/sh", "-c", "kill -9 $$", nullptr);
  // Death by a signal gives no stream, so there is nothing to close for g.
  EXPECT_EQ(g, nullptr);
  printf("after signal\n");
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "after\nafter signal\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "after-err\n/bin/sh: signal 9 \n");
  // The status of the first program survives the second run in between.
  EXPECT_EQ(osdep_pclose(f), 0);
}

TEST(Popen, CloseOfAForeignStream) {
  ScratchDir dir;
  writeFile(dir.file("f"), "abc");
  FILE *f = fopen(dir.file("f").c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(osdep_pclose(f), -1);
  EXPECT_EQ(fgetc(f), 'a');  // still open
  fclose(f);
  EXPECT_EQ(osdep_pclose(nullptr), -1);
}

}  // namespace
