// Helpers every unit-test area shares: scratch directories, whole files,
// and the capture of the lines the message system writes.
#ifndef ZV_TEST_SUPPORT_H
#define ZV_TEST_SUPPORT_H

#include <cstddef>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Files and directories

// A scratch directory below /tmp, removed with everything in it when the
// object goes, or when the process that made it ends through exit() first
// (a death test's child).
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  std::string path;
  std::string file(const std::string &name) const { return path + "/" + name; }
};

// Remembers the current directory and returns to it when the object goes,
// so a test may change directory freely.
struct WorkingDirGuard {
  WorkingDirGuard();
  ~WorkingDirGuard();
  WorkingDirGuard(const WorkingDirGuard &) = delete;
  WorkingDirGuard &operator=(const WorkingDirGuard &) = delete;
  std::string saved;
};

// Whole-file writing and reading; a file that cannot be read reads as "".
void writeFile(const std::string &path, const std::string &contents);
std::string readFile(const std::string &path);
bool fileExists(const std::string &path);
// Creates the directory and its parents (a test failure when it cannot).
void makeDirs(const std::string &path);

// ---------------------------------------------------------------------------
// Records kept for the run

// A record that the code keeps for its whole run and never frees (a loaded
// device, say): the test program keeps it too, reachable until it ends, so
// that a test which drops it leaks nothing.  Returns the record.
void keepPointer(const void *record);
template <typename T>
T *keepForTheRun(T *record) {
  if (record) keepPointer(record);
  return record;
}

// ---------------------------------------------------------------------------
// Death tests

// Makes the test program's death tests run in a new start of the program
// rather than in a fork of it, so that a child's exit handlers never see
// the temporary files of the parent and the process-wide choices a child
// makes (a device family, a catalogue) are its own.  Call it from an
// initialiser at namespace scope; the style is set when the tests start,
// since the test framework's own flags may not be constructed yet while
// the program's statics are.  Returns true.
bool useThreadsafeDeathTests();

// ---------------------------------------------------------------------------
// Messages

// From now on the message system's lines are collected instead of printed
// (alert_setFunc); what was collected before is forgotten.
void captureAlerts();
// The message system back in its start-up state, then reporting everything
// to the capture: no error limit to speak of, warnings of every level, and
// the source position "test.c" at the line `*line`.
void captureEveryAlert(const int *line);
// The message system prints to standard error again.
void releaseAlerts();

// The lines collected so far (each with its newline), joined, and how many
// of them contain `text`.
std::vector<std::string> &capturedAlerts();
std::string capturedText();
size_t capturedCount(const std::string &text);

// "(n)": a message number as the built-in layout shows it.
std::string msgno(int number);

#endif
