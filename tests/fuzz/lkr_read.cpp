// Fuzz target of the linker-script reader: the input is a preprocessed
// script, read into regions, sections and a stack, whose tables are then
// walked.  A fatal message ends the case, not the process.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "alert.h"
#include "lkrfile.h"

namespace {

struct FatalEnd {};

[[noreturn]] void endCase(int) { throw FatalEnd{}; }
void dropLine(const char *) {}

// A private file of this process, made once.
std::string privatePath() {
  char name[] = "/tmp/zvfuzzlkrXXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) abort();
  close(fd);
  return name;
}

void walk(const LkrCommand &cmd) {
  uint64_t sum = 0;
  for (const auto *regions : {&cmd.ram_regions, &cmd.rom_regions})
    for (const auto &r : *regions) {
      for (const LkrRange &range : r->ranges) sum += range.end - range.start + range.fill;
      for (const LkrSection *s : r->sections) sum += s->region == r.get();
    }
  for (const LkrFile &f : cmd.cmds_files) sum += f.paths.size();
  if (cmd.stack) sum += cmd.stack->size + (cmd.stack->region != nullptr);
  if (sum == 1) fputc(0, stderr);  // keeps the walks from being optimised away
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  stderr = fopen("/dev/null", "w");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string in = privatePath();
  FILE *f = fopen(in.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  alert_reset();
  alert_setFunc(dropLine);
  alert_setCleanup(endCase);
  alert_setMaxErrors(1000000);
  try {
    std::unique_ptr<LkrCommand> cmd(lkr_read(in.c_str()));
    walk(*cmd);
  } catch (const FatalEnd &) {}
  return 0;
}
