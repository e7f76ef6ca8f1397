// osdep: inputs bounded by what their format can hold.  A regular file is
// checked by its size; any other kind of file is copied, up to the bound,
// into a private temporary file that the reader then reads, so that a
// reader never meets a stream without end.
#include "osdep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "msgids.h"
#include "stringcache.h"

namespace {

// Copies the stream `in` to the file `out` until its end or until it has
// given more than `limit` bytes; false in the second case.
bool copyBounded(int in, int out, uint64_t limit) {
  char buffer[65536];
  uint64_t total = 0;
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;  // the end, or an error that ends the stream
    total += static_cast<uint64_t>(n);
    if (total > limit) return false;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) alert_msg(msg::can_t_create_temporary_file);
      done += w;
    }
  }
}

}  // namespace

OsdepInputCheck osdep_checkInput(const char *path, uint64_t limit, const char **readPath) {
  *readPath = path;
  struct stat st;
  if (!path || stat(path, &st) != 0 || S_ISDIR(st.st_mode)) return OSDEP_INPUT_OK;
  if (S_ISREG(st.st_mode))
    return static_cast<uint64_t>(st.st_size) > limit ? OSDEP_INPUT_TOO_LARGE : OSDEP_INPUT_OK;
  int in = open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return OSDEP_INPUT_OK;
  // The copy keeps the extension, by which programs tell kinds of files.
  const char *extension = osdep_extension(path);
  char *copy = osdep_tempFileSuffix(*extension && !strchr(extension, '/') ? extension : nullptr);
  int out = copy ? open(copy, O_WRONLY | O_TRUNC | O_CLOEXEC) : -1;
  if (out < 0) {
    close(in);
    free(copy);
    alert_msg(msg::can_t_create_temporary_file);
    return OSDEP_INPUT_OK;  // reached only when the fatal message is disabled
  }
  bool whole = copyBounded(in, out, limit);
  close(in);
  if (close(out) != 0) alert_msg(msg::can_t_create_temporary_file);
  *readPath = cache_string(copy);
  free(copy);
  return whole ? OSDEP_INPUT_OK : OSDEP_INPUT_TOO_LARGE;
}

const char *osdep_boundedInput(const char *path, uint64_t limit) {
  const char *readPath = path;
  if (osdep_checkInput(path, limit, &readPath) == OSDEP_INPUT_TOO_LARGE)
    alert_msg(msg::input_file_holds_more_than_mb, path, static_cast<unsigned>(limit >> 20));
  return readPath;
}
