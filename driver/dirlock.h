// dirlock: an exclusive lock on a directory in which the driver writes
// files of fixed names (the start-up source and object kept by
// --runtime=keep, the printf implementation's p-code and dependency file,
// the XML memory report).  Builds that share the directory take turns from
// the first write of such a file to its last read, so that one never reads
// what another wrote.  The lock is the system's (flock on the directory):
// it goes with the process, whatever way the process ends.
#ifndef ZV_DRIVER_DIRLOCK_H
#define ZV_DRIVER_DIRLOCK_H

#include <sys/types.h>

#include <vector>

// One locked directory: its identity and how many holders it has in this
// process (a second hold of the same directory only counts).
struct DirLockHeld {
  dev_t device;
  ino_t inode;
  int fd;
  unsigned holders;
};

struct DirLockState {
  std::vector<DirLockHeld> held;
};
extern DirLockState dirlock;

// Holds the lock on the directory of `path` (the current directory when it
// has none) while it lives, waiting for another build to let go of it.  A
// directory that cannot be opened is not locked.
class DirLock {
 public:
  explicit DirLock(const char *path);
  ~DirLock();
  DirLock(const DirLock &) = delete;
  DirLock &operator=(const DirLock &) = delete;

 private:
  bool holding_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

#endif
