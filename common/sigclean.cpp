// sigclean: removal of temporary and output files from a signal handler.
//
// The lists the handler walks are singly linked and only ever grow at the
// head, with the new head published by one atomic store after the record is
// complete, so the handler always sees a consistent list.  Records taken
// back are only marked dead, never freed while a handler could run.
#include "sigclean.h"

#include "osdep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct OutputRecord {
  char *path;
  std::atomic<bool> live;
  OutputRecord *next;
};

struct SigcleanState {
  std::atomic<OutputRecord *> outputs{nullptr};
  volatile sig_atomic_t status = 1;
  const char *volatile note = nullptr;
  bool installed = false;
  // The child that is running (0: none), and the signal passed on to it.
  std::atomic<pid_t> child{0};
  volatile sig_atomic_t passedOn = 0;
};
SigcleanState sigclean;

void writeAll(int fd, const char *text) {
  size_t left = strlen(text);
  while (left > 0) {
    ssize_t n = write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

struct LinuxDirent64 {
  unsigned long long d_ino;
  long long d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// Removes everything below the directory open as `dirfd`, reading entries
// with getdents64 into a stack buffer (opendir allocates, so it is not
// allowed here).  Depth is bounded; deeper trees are left as they are.
void removeBelow(int dirfd, int depth) {
  if (depth > 32) return;
  alignas(8) char buffer[4096];
  for (;;) {
    long n = syscall(SYS_getdents64, dirfd, buffer, sizeof buffer);
    if (n <= 0) return;
    bool removedAny = false;
    for (long off = 0; off < n;) {
      auto *e = reinterpret_cast<LinuxDirent64 *>(buffer + off);
      off += e->d_reclen;
      const char *name = e->d_name;
      if (!strcmp(name, ".") || !strcmp(name, "..")) continue;
      struct stat st;
      if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        int child = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
          removeBelow(child, depth + 1);
          close(child);
        }
        if (unlinkat(dirfd, name, AT_REMOVEDIR) == 0) removedAny = true;
      } else if (unlinkat(dirfd, name, 0) == 0) {
        removedAny = true;
      }
    }
    // Entries removed while reading shift the directory offsets: start over.
    if (removedAny) lseek(dirfd, 0, SEEK_SET);
  }
}

void removePath(const char *path) {
  struct stat st;
  if (lstat(path, &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      removeBelow(fd, 0);
      close(fd);
    }
    rmdir(path);
  } else {
    unlink(path);
  }
}

void removeOutputs() {
  for (OutputRecord *r = sigclean.outputs.load(); r; r = r->next) {
    if (!r->live.load()) continue;
    struct stat st;
    if (lstat(r->path, &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) unlink(r->path);
  }
}

const int kHandledSignals[] = {SIGINT, SIGHUP, SIGTERM};
// A crash removes the outputs and temporary files too, and then ends the
// program by the same signal with its default action.
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The crash handler runs on a stack of its own, so that a stack overflow
// still reaches it.
alignas(16) char crashStack[1 << 16];

void interruptedExit() {
  if (sigclean.note) writeAll(2, sigclean.note);
  osdep_signalExit(sigclean.status);
}

// While a child runs it gets the signal and the program waits for it
// (osdep_waitChild ends the program then); otherwise the program ends now.
void handler(int sig) {
  pid_t child = sigclean.child.load();
  if (child > 0) {
    sigclean.passedOn = sig;
    kill(child, sig);
    return;
  }
  interruptedExit();
}

// Installed with SA_RESETHAND and SA_NODEFER: the signal raised again is
// delivered at once with its default action.
void crashHandler(int sig) {
  removeOutputs();
  osdep_forEachTempPath(removePath);
  raise(sig);
}

char *copyPath(const char *path) {
  size_t n = strlen(path) + 1;
  char *p = static_cast<char *>(mem_calloc(n));
  memcpy(p, path, n);
  return p;
}

}  // namespace

void osdep_catchSignals(int status, const char *note) {
  sigclean.status = status;
  sigclean.note = note;
  if (sigclean.installed) return;
  sigclean.installed = true;
  for (int sig : kHandledSignals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction act;
    memset(&act, 0, sizeof act);
    act.sa_handler = handler;
    sigfillset(&act.sa_mask);  // one clean-up at a time
    sigaction(sig, &act, nullptr);
  }
  // Crash signals that nothing else handles (a sanitizer may have its own).
  stack_t alt;
  memset(&alt, 0, sizeof alt);
  alt.ss_sp = crashStack;
  alt.ss_size = sizeof crashStack;
  bool haveStack = sigaltstack(&alt, nullptr) == 0;
  for (int sig : kCrashSignals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
        (old.sa_flags & SA_SIGINFO))
      continue;
    struct sigaction act;
    memset(&act, 0, sizeof act);
    act.sa_handler = crashHandler;
    act.sa_flags = SA_RESETHAND | SA_NODEFER | (haveStack ? SA_ONSTACK : 0);
    sigfillset(&act.sa_mask);
    sigaction(sig, &act, nullptr);
  }
}

void osdep_removeOnSignal(const char *path) {
  if (!path) return;
  auto *r = new OutputRecord;
  r->path = copyPath(path);
  r->live.store(true);
  r->next = sigclean.outputs.load();
  sigclean.outputs.store(r);
}

void osdep_keepOnSignal(const char *path) {
  if (!path) return;
  for (OutputRecord *r = sigclean.outputs.load(); r; r = r->next)
    if (r->live.load() && !strcmp(r->path, path)) r->live.store(false);
}

FILE *osdep_createOutput(const char *path, const char *mode) {
  osdep_removeOnSignal(path);
  FILE *f = std::fopen(path, mode);
  if (!f) {
    int error = errno;
    osdep_keepOnSignal(path);
    errno = error;
  }
  return f;
}

namespace {

// Follows the symbolic links of `path` to the name of the file they finally
// name (which need not exist); false (errno ELOOP or the error of reading a
// link) when it cannot be followed.
bool followLinks(const std::string &path, std::string *result) {
  std::string p = path;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (hops == 40) {
      errno = ELOOP;
      return false;
    }
    std::vector<char> text(static_cast<size_t>(st.st_size) + 2);
    ssize_t n = readlink(p.c_str(), text.data(), text.size() - 1);
    if (n < 0) return false;
    std::string to(text.data(), static_cast<size_t>(n));
    if (to.empty() || to[0] != '/') {
      size_t slash = p.rfind('/');
      if (slash != std::string::npos) to = p.substr(0, slash + 1) + to;
    }
    p = to;
  }
  *result = p;
  return true;
}

// The permissions of the file a new one replaces, or for a new file those
// that creating it with fopen would give.
mode_t replacementMode(const std::string &target) {
  struct stat st;
  if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

int osdep_createBeside(const char *target, const char *prefix, BesideFile *file) {
  file->path = target;
  file->target = target;
  if (!followLinks(target, &file->target)) return -1;
  struct stat st;
  if (stat(file->target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    file->path = file->target;
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return -1;
    }
    int fd = open(file->target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) file->path.clear();
    return fd;
  }
  size_t slash = file->target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : file->target.substr(0, slash);
  if (dir.empty()) dir = "/";
  std::string name = (dir == "/" ? "" : dir) + "/" + prefix + "XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  int fd = mkostemp(buffer.data(), O_CLOEXEC);
  int error = errno;
  if (fd >= 0) osdep_removeOnSignal(buffer.data());
  sigprocmask(SIG_SETMASK, &old, nullptr);
  file->path = buffer.data();
  errno = error;
  return fd;
}

int osdep_finishBeside(FILE *out, const BesideFile &file) {
  int error = 0;
  if (std::fflush(out) != 0) error = errno;
  bool beside = !file.path.empty();
  if (beside && !error && fchmod(fileno(out), replacementMode(file.target)) != 0) error = errno;
  if (beside && !error && fsync(fileno(out)) != 0) error = errno;
  if (std::fclose(out) != 0 && !error) error = errno;
  if (beside) {
    // What became something other than a regular file meanwhile is never
    // replaced.
    struct stat st;
    if (!error && lstat(file.target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) error = EEXIST;
    if (!error && rename(file.path.c_str(), file.target.c_str()) != 0) error = errno;
    if (error) unlink(file.path.c_str());
    osdep_keepOnSignal(file.path.c_str());
  }
  errno = error;
  return error ? -1 : 0;
}

void osdep_discardBeside(FILE *out, const BesideFile &file) {
  if (out) std::fclose(out);
  if (file.path.empty()) return;
  osdep_removeOutput(file.path.c_str());
  osdep_keepOnSignal(file.path.c_str());
}

pid_t osdep_forkChild(bool forExec) {
  sigset_t handled, old;
  sigemptyset(&handled);
  for (int sig : kHandledSignals) sigaddset(&handled, sig);
  sigprocmask(SIG_BLOCK, &handled, &old);
  pid_t pid = fork();
  int error = errno;
  if (pid == 0) {
    sigclean.child.store(0);
    sigclean.passedOn = 0;
    if (forExec)
      for (int sig : kHandledSignals) {
        struct sigaction now;
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == handler) signal(sig, SIG_DFL);
      }
  } else if (pid > 0) {
    sigclean.child.store(pid);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return pid;
}

int osdep_waitChild(pid_t pid, int *status) {
  // The child is waited for without being collected, so that its process
  // number cannot be given to another process while the handler may still
  // pass a signal on to it.
  for (;;) {
    siginfo_t info;
    memset(&info, 0, sizeof info);
    if (waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      sigclean.child.store(0);
      return -1;
    }
    if (info.si_pid == pid) break;
    waitpid(info.si_pid, nullptr, 0);
  }
  // From here a signal ends the program at once; the child is collected
  // first, so that no ended child is left behind.
  sigclean.child.store(0);
  int result = 0;
  while (waitpid(pid, status, 0) < 0)
    if (errno != EINTR) {
      result = -1;
      break;
    }
  if (sigclean.passedOn) interruptedExit();
  return result;
}

void osdep_signalExit(int status) {
  removeOutputs();
  osdep_forEachTempPath(removePath);
  _exit(status);
}
