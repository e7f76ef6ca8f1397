// Helpers of the fuzz targets whose reader takes a file: the input goes to a
// private file of the process, and the message system drops its lines and
// turns a fatal message into an exception that ends the case, not the
// process.
#ifndef ZV_FUZZFILE_H
#define ZV_FUZZFILE_H

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "alert.h"

struct FuzzFatalEnd {};

// A new private file of this process: "/tmp/" + stem + a unique part.
inline std::string fuzz_private_path(const char *stem) {
  std::string pattern = std::string("/tmp/") + stem + "XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) abort();
  close(fd);
  return pattern;
}

// Writes the input to the file; false when it cannot.
inline bool fuzz_write_input(const std::string &path, const uint8_t *data, size_t size) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fwrite(data, 1, size, f);
  fclose(f);
  return true;
}

// The message system of a fresh case: lines dropped, no error limit to
// speak of, a fatal message thrown as FuzzFatalEnd.
inline void fuzz_quiet_messages() {
  alert_reset();
  alert_setFunc([](const char *) {});
  alert_setCleanup([](int) { throw FuzzFatalEnd{}; });
  alert_setMaxErrors(1000000);
}

#endif
