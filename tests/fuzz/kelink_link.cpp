// Fuzz target of the linker: the input is one object file, linked in
// process in each of the three passes with its psects placed by default;
// the linked object goes to memory.  A fatal message ends the case, not the
// process.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "alert.h"
#include "lkmain.h"
#include "lkoutput.h"
#include "lkreader.h"

namespace {

struct FatalEnd {};

void endCase(int) { throw FatalEnd{}; }
void dropLine(const char *) {}

std::string inputPath() {
  static std::string path;
  if (path.empty()) {
    char name[] = "/tmp/zvfuzzlinkXXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) abort();
    close(fd);
    path = name;
  }
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = inputPath();
  FILE *in = fopen(path.c_str(), "wb");
  if (!in) return 0;
  fwrite(data, 1, size, in);
  fclose(in);
  alert_reset();
  alert_setFunc(dropLine);
  alert_setCleanup(endCase);
  alert_setMaxErrors(1000);
  alert_setPreHook(reader_positionHook);
  link_reset();
  char *buffer = nullptr;
  size_t length = 0;
  lk_out.file = open_memstream(&buffer, &length);
  lk_out.name = "fuzz.obj";
  try {
    link_addInput(path);
    link_createAbsolutePsect();
    link_passes();
  } catch (const FatalEnd &) {}
  if (lk_in.in) fclose(lk_in.in);
  lk_in.in = nullptr;
  if (lk_out.file) fclose(lk_out.file);
  lk_out.file = nullptr;
  free(buffer);
  return 0;
}
