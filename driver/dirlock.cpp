/*
 * Takes an flock on the parent directory of a path and shares it within the process through the
 * holder counts in `dirlock.held`. Entries are matched by device and inode, so different spellings
 * of one directory meet; the last holder closes the descriptor.
 */
#include "dirlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "osdep.h"

DirLockState dirlock;

DirLock::DirLock(const char *path) {
  char *parent = osdep_dirname(path);
  std::string dir = parent ? (*parent ? parent : "/") : ".";
  std::free(parent);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return;
  }
  device_ = st.st_dev;
  inode_ = st.st_ino;
  holding_ = true;
  // Locking again through the new descriptor would wait for this process's own lock.
  for (DirLockHeld &h : dirlock.held)
    if (h.device == device_ && h.inode == inode_) {
      ++h.holders;
      close(fd);
      return;
    }
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
  dirlock.held.push_back({device_, inode_, fd, 1});
}

DirLock::~DirLock() {
  if (!holding_) return;
  for (auto it = dirlock.held.begin(); it != dirlock.held.end(); ++it) {
    if (it->device != device_ || it->inode != inode_) continue;
    if (--it->holders == 0) {
      close(it->fd);  // closing the last descriptor releases the lock
      dirlock.held.erase(it);
    }
    return;
  }
}
