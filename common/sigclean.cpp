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
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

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

void handler(int) {
  if (sigclean.note) writeAll(2, sigclean.note);
  osdep_signalExit(sigclean.status);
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
  const int signals[] = {SIGINT, SIGHUP, SIGTERM};
  for (int sig : signals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction act;
    memset(&act, 0, sizeof act);
    act.sa_handler = handler;
    sigfillset(&act.sa_mask);  // one clean-up at a time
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

int osdep_createBeside(const char *target, const char *prefix, char **path) {
  char *dir = osdep_dirname(target);
  char *name = str_printf("%s/%sXXXXXX", dir ? dir : ".", prefix);
  free(dir);
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  int fd = mkstemp(name);
  int error = errno;
  if (fd >= 0) osdep_removeOnSignal(name);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  *path = name;
  return fd;
}

void osdep_signalExit(int status) {
  removeOutputs();
  osdep_forEachTempPath(removePath);
  _exit(status);
}
