/*
 * Runs a child program and collects its standard output and standard error in memory. Run points
 * descriptors 1 and 2 at fresh pipes, forks, puts the original descriptors back, reads both pipes
 * to their end and then waits for the exit status. The arrays saved_ and readEnd_ are indexed by
 * descriptor number, with -1 for a slot not in use. One runner handles one child at a time.
 */
#include "pa/PARunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>

#include "pa/CommandLine.h"
#include "pa/PAException.h"

namespace pa {

namespace {

// Makes fd the write end of a new pipe and returns the read end. The read end is closed on exec,
// so the child program does not hold it open.
int open_pipe_for_read(int fd) {
  int ends[2];
  if (::pipe(ends) != 0) PA_THROW("_pipe() failed");
  if (::dup2(ends[1], fd) < 0) PA_THROW("_dup2() failed");
  ::close(ends[1]);
  int flags = ::fcntl(ends[0], F_GETFD);
  if (flags < 0 || ::fcntl(ends[0], F_SETFD, flags | FD_CLOEXEC) < 0)
    PA_THROW("set_close_on_exec() on read pipe end failed.\n");
  return ends[0];
}

// The argv entries point into args, whose first element must be the program to run. execvp
// searches PATH for it.
int _pa_spawnvp(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) PA_THROW("fork() failed");
  if (pid == 0) {
    ::execvp(argv[0], argv.data());
    // A failed exec is reported like any error of the tool, on the standard
    // output that the parent reads, and the child ends at once: it does none
    // of the parent's work and none of its clean-up.
    try {
      PA_THROW("execvp() failed");
    } catch (const PAException &e) {
      reportException(std::cout, e);
      std::cout << std::endl;
    }
    // _exit does not flush stdio buffers, so this has to happen first.
    std::fflush(nullptr);
    ::_exit(1);
  }
  return pid;
}

// The exit status, or -1 when the child did not end with exit.
int _pa_cwait(int child) {
  int status = 0;
  pid_t r;
  // A signal can interrupt the wait without the child having ended, so EINTR simply waits again.
  do {
    r = ::waitpid(child, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != child) PA_THROW("waitpid() failed");
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status) && verboseOutput) std::cout << "Child signaled\n" << std::endl;
  return -1;
}

}  // namespace

// Appends until end of file, which comes only when every write end is closed. On a read error it
// returns false and keeps the bytes read so far.
bool ReadPipe(int fd, std::vector<char> &bytes) {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) return false;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

void PARunner::OpenPipe(int index, int fd) {
  saved_[index] = ::dup(fd);
  if (saved_[index] < 0) PA_THROW("_dup() failed");
  readEnd_[index] = open_pipe_for_read(fd);
}

// Replacing descriptors 1 and 2 also drops the parent's last write ends of the pipes. This must
// precede Read, or end of file would never arrive.
void PARunner::RestoreOrigFds() {
  for (int index = 1; index <= 2; ++index) {
    if (saved_[index] < 0) continue;
    if (::dup2(saved_[index], index) < 0) PA_THROW("_dup2() failed");
    ::close(saved_[index]);
    saved_[index] = -1;
  }
}

// An earlier child is waited for first, so that its process id is not overwritten.
int PARunner::SpawnChildProcess(const std::vector<std::string> &args) {
  Wait();
  return _pa_spawnvp(args);
}

int PARunner::Wait() {
  if (child_ < 0) return -1;
  int status = _pa_cwait(child_);
  if (status < 0) PA_THROW("_cwait() failed");
  child_ = -1;
  return status;
}

// Returns true on failure, not on success. Each slot is reset even then, so no descriptor is
// closed twice.
bool PARunner::ClosePipes() {
  bool failed = false;
  for (int index = 1; index <= 2; ++index) {
    if (readEnd_[index] < 0) continue;
    if (::close(readEnd_[index]) != 0) failed = true;
    readEnd_[index] = -1;
  }
  return failed;
}

void PARunner::Read(std::vector<char> &out, std::vector<char> &err) {
  std::vector<char> outBytes;
  // Standard error is drained on a second thread. Reading the pipes one after the other could
  // deadlock: the child blocks on a full error pipe while the parent waits for its output to end.
  auto task = std::async(std::launch::async, [fd = readEnd_[2]] {
    std::pair<bool, std::vector<char>> result;
    result.first = ReadPipe(fd, result.second);
    return result;
  });
  auto fail = [this] {
    ClosePipes();
    ::kill(child_, SIGTERM);
    child_ = -1;
  };
  if (!ReadPipe(readEnd_[1], outBytes)) {
    fail();
    PA_THROW("read() failed");
  }
  if (task.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
    PA_THROW("Reading stderr of child process failed");
  auto [ok, errBytes] = task.get();
  if (!ok) {
    fail();
    PA_THROW("read() failed");
  }
  // Both results end with a zero byte and can be used as C strings: "ok" gives three bytes, and no
  // output gives one.
  if (outBytes.empty() || outBytes.back() != 0) outBytes.push_back(0);
  if (errBytes.empty() || errBytes.back() != 0) errBytes.push_back(0);
  out = std::move(outBytes);
  err = std::move(errBytes);
}

int PARunner::Run(const std::vector<std::string> &args, std::vector<char> &out,
                  std::vector<char> &err) {
  // What the tool wrote so far must not reach the child's pipes.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  OpenPipe(1, STDOUT_FILENO);
  OpenPipe(2, STDERR_FILENO);
  child_ = SpawnChildProcess(args);
  RestoreOrigFds();
  Read(out, err);
  if (ClosePipes()) PA_THROW("_close() failed");
  return Wait();
}

}  // namespace pa
