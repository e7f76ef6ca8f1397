/*
 * Gives the unit tests scratch directories, file helpers and a process-wide list of alert lines.
 * The alert callback appends to that list, the joining and counting functions read it, and
 * starting a capture empties it. Releasing the callback leaves the collected lines in place.
 */
#include "test_support.h"

#include "alert.h"
#include "osdep.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The scratch directories still there, each with the process that made it.
// A death test's child that ends through exit() never runs the destructors
// of the test's objects: what that process made is removed as it ends.  A
// forked child leaves the directories of its parent alone.
struct LiveDir {
  std::string path;
  pid_t owner;
};

// Allocated once and not destroyed, so the exit handler can walk it whatever the order of static
// destruction.
std::vector<LiveDir> &liveDirs() {
  static auto *const dirs = new std::vector<LiveDir>;  // kept to the very end
  return *dirs;
}

void removeLeftDirs() {
  for (const LiveDir &d : liveDirs())
    if (d.owner == getpid()) osdep_removeTree(d.path.c_str());
}

}  // namespace

ScratchDir::ScratchDir() {
  // A writable array, because mkdtemp replaces the X characters in place.
  char name[] = "/tmp/zvtest-XXXXXX";
  if (mkdtemp(name)) path = name;
  EXPECT_FALSE(path.empty()) << "cannot make a scratch directory";
  if (path.empty()) return;
  // The static initialiser registers the handler once per process, however many directories are
  // made.
  static const bool atEnd = atexit(removeLeftDirs) == 0;
  EXPECT_TRUE(atEnd) << "cannot arrange the removal of scratch directories";
  liveDirs().push_back({path, getpid()});
}

ScratchDir::~ScratchDir() {
  if (path.empty()) return;
  std::vector<LiveDir> &dirs = liveDirs();
  // Taken off the list first, so the exit handler does not remove the same path again.
  for (auto it = dirs.begin(); it != dirs.end(); ++it)
    if (it->path == path) {
      dirs.erase(it);
      break;
    }
  osdep_removeTree(path.c_str());
}

WorkingDirGuard::WorkingDirGuard() {
  char *cwd = osdep_getcwd();
  if (cwd) saved = cwd;
  // free accepts null, so a failed query needs no branch.
  free(cwd);
  EXPECT_FALSE(saved.empty()) << "cannot read the current directory";
}

WorkingDirGuard::~WorkingDirGuard() {
  if (!saved.empty() && chdir(saved.c_str()) != 0) ADD_FAILURE() << "cannot return to " << saved;
}

void writeFile(const std::string &path, const std::string &contents) {
  std::ofstream out(path, std::ios::binary);
  out << contents;
  EXPECT_TRUE(out.good()) << "cannot write " << path;
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool fileExists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// ASSERT_EQ returns from this helper only; the calling test goes on with the failure recorded.
void makeDirs(const std::string &path) { ASSERT_EQ(osdep_mkdirs(path.c_str()), 0) << path; }

void keepPointer(const void *record) {
  static std::vector<const void *> kept;
  kept.push_back(record);
}

namespace {

struct ThreadsafeDeathTests : ::testing::Environment {
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

}  // namespace

bool useThreadsafeDeathTests() {
  // The test framework takes ownership of the environment; the static keeps repeated calls from
  // registering another.
  static ::testing::Environment *const registered =
      ::testing::AddGlobalTestEnvironment(new ThreadsafeDeathTests);
  return registered != nullptr;
}

namespace {

std::vector<std::string> collected;

void collect(const char *line) { collected.emplace_back(line); }

}  // namespace

void captureAlerts() {
  collected.clear();
  alert_setFunc(collect);
}

void captureEveryAlert(const int *line) {
  // Resetting comes first, since it restores the start-up state and the settings below must
  // outlast it.
  alert_reset();
  captureAlerts();
  alert_setMaxErrors(100000);
  alert_setWarningLevel(-9);
  alert_setLocation("test.c", line, nullptr, nullptr);
}

void releaseAlerts() { alert_setFunc(nullptr); }

std::vector<std::string> &capturedAlerts() { return collected; }

std::string capturedText() {
  std::string all;
  for (const std::string &l : collected) all += l;
  return all;
}

// Counts lines, not occurrences: a line holding the text twice adds one, and an empty text matches
// every line.
size_t capturedCount(const std::string &text) {
  size_t n = 0;
  for (const std::string &l : collected)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

std::string msgno(int number) { return "(" + std::to_string(number) + ")"; }
