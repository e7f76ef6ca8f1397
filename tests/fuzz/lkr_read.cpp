// Fuzz target of the linker-script reader: the input is a preprocessed
// script, read into regions, sections and a stack, whose tables are then
// walked.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fuzzfile.h"
#include "lkrfile.h"

namespace {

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
  static const std::string in = fuzz_private_path("zvfuzzlkr");
  if (!fuzz_write_input(in, data, size)) return 0;
  fuzz_quiet_messages();
  try {
    std::unique_ptr<LkrCommand> cmd(lkr_read(in.c_str()));
    walk(*cmd);
  } catch (const FuzzFatalEnd &) {}
  return 0;
}
