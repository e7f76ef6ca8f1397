// Fuzz target of the USB descriptor generator: the input is a description,
// read and written out as the C source of its descriptors.  A fatal message
// ends the case, not the process.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "alert.h"
#include "usbconfig.h"

namespace {

struct FatalEnd {};

[[noreturn]] void endCase(int) { throw FatalEnd{}; }
void dropLine(const char *) {}

// A private file of this process, made once.
std::string privatePath() {
  char name[] = "/tmp/zvfuzzusbXXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) abort();
  close(fd);
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  stderr = fopen("/dev/null", "w");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string in = privatePath(), out = privatePath();
  FILE *f = fopen(in.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  alert_reset();
  alert_setFunc(dropLine);
  alert_setCleanup(endCase);
  alert_setMaxErrors(1000000);
  try {
    usbconfig_write(in.c_str(), out.c_str());
  } catch (const FatalEnd &) {}
  return 0;
}
