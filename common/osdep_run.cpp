// osdep: running programs.  Every program of the chain starts another one
// through osdep_execute: fork, exec with a full path and the current
// environment, wait.  osdep_popen runs a program with its output captured
// in a temporary file.
#include "osdep.h"

#include "hash.h"
#include "sigclean.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char **environ;

namespace {

// Exit streams of osdep_popen and the status of the program that filled
// each, keyed by the stream's identity.
hash_table *statusTable = nullptr;

enum class Outcome { NoChild, NotStarted, Exited, Signaled, Other };

struct ChildResult {
  Outcome outcome = Outcome::Other;
  int status = 0;  // exit status, or the signal number
  bool core = false;
};

// Forks and runs the program; waits for it.  A close-on-exec pipe tells the
// parent whether the exec itself failed, so a program that cannot be
// started is told apart from one that exits with any status.
ChildResult runChild(const char *path, char *const argv[]) {
  ChildResult result;
  int pipeFds[2];
  bool havePipe = pipe2(pipeFds, O_CLOEXEC) == 0;
  pid_t pid = osdep_forkChild(true);
  if (pid < 0) {
    if (havePipe) {
      close(pipeFds[0]);
      close(pipeFds[1]);
    }
    result.outcome = Outcome::NoChild;
    return result;
  }
  if (pid == 0) {
    if (havePipe) close(pipeFds[0]);
    execve(path, argv, environ);
    int error = errno;
    if (havePipe) {
      ssize_t ignored = write(pipeFds[1], &error, sizeof error);
      (void)ignored;
    }
    _exit(127);
  }

  bool execFailed = false;
  if (havePipe) {
    close(pipeFds[1]);
    int error = 0;
    ssize_t n;
    do {
      n = read(pipeFds[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    execFailed = n == static_cast<ssize_t>(sizeof error);
    close(pipeFds[0]);
  }

  // A terminating signal meanwhile is passed on to the child, and the
  // program ends once the child has (osdep_waitChild).
  int status = 0;
  if (osdep_waitChild(pid, &status) != 0) {
    result.outcome = Outcome::Other;  // nothing left to wait for
    return result;
  }
  if (execFailed) {
    result.outcome = Outcome::NotStarted;
  } else if (WIFEXITED(status)) {
    result.outcome = Outcome::Exited;
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.outcome = Outcome::Signaled;
    result.status = WTERMSIG(status);
    result.core = WCOREDUMP(status);
  }
  return result;
}

void reportSignal(const char *path, const ChildResult &r) {
  fprintf(stderr, "%s: signal %d %s\n", path, r.status, r.core ? "- Core dumped" : "");
  fflush(stderr);
}

}  // namespace

int osdep_execute(const char *path, char *const argv[]) {
  fflush(stdout);
  fflush(stderr);
  ChildResult r = runChild(path, argv);
  switch (r.outcome) {
    case Outcome::Exited:
      return r.status;
    case Outcome::Signaled:
      reportSignal(path, r);
      return -1;
    default:
      return -1;
  }
}

FILE *osdep_popen(const char *path, ...) {
  if (!path || !osdep_exists(path)) return nullptr;

  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(path));
  va_list ap;
  va_start(ap, path);
  while (char *arg = va_arg(ap, char *)) argv.push_back(arg);
  va_end(ap);
  argv.push_back(nullptr);

  char *capture = osdep_tempFile();
  if (!capture) return nullptr;
  FILE *out = fopen(capture, "w");
  if (!out) {
    free(capture);
    return nullptr;
  }

  int savedOut = dup(1);
  int savedErr = dup(2);
  fflush(stdout);
  dup2(fileno(out), 1);
  fflush(stderr);
  dup2(fileno(out), 2);

  ChildResult r = runChild(path, argv.data());

  fclose(out);
  fflush(stdout);
  fflush(stderr);
  if (savedOut >= 0) {
    dup2(savedOut, 1);
    close(savedOut);
  }
  if (savedErr >= 0) {
    dup2(savedErr, 2);
    close(savedErr);
  }

  FILE *result = nullptr;
  if (r.outcome == Outcome::Exited) {
    result = fopen(capture, "r");
    if (result) {
      if (!statusTable) statusTable = hash_new(5, nullptr, nullptr);
      hash_replace(statusTable, result, reinterpret_cast<void *>(static_cast<intptr_t>(r.status)));
    }
  } else if (r.outcome == Outcome::Signaled) {
    reportSignal(path, r);
  }
  free(capture);
  return result;
}

int osdep_pclose(FILE *stream) {
  if (!stream || !statusTable || !hash_haskey(statusTable, stream)) return -1;
  int status = static_cast<int>(reinterpret_cast<intptr_t>(hash_remove(statusTable, stream)));
  fclose(stream);
  return status;
}

unsigned osdep_maxCmdLine(void) { return 65535; }
