// Fuzz target of the object dumper: every record of the input is framed,
// checked and printed, with the byte orders and version its IDENT records
// set.  A fatal message ends the input instead of the process: the exit
// routine the message system calls throws back here.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "alert.h"
#include "dumper.h"

namespace {

struct fatal_end {};

[[noreturn]] void end_input_run(int) { throw fatal_end{}; }

void set_up_messages(void) {
  alert_setComponent("dump");
  alert_setCleanup(end_input_run);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  stderr = fopen("/dev/null", "w");
  set_up_messages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!in) return 0;
  dump_state = {};
  dump_state.out = fopen("/dev/null", "w");
  dump_state.printable = size % 2 == 1;
  try {
    dump_stream(in);
  } catch (const fatal_end &) {
    // The message system ends a program only once: start it afresh.
    alert_reset();
    set_up_messages();
  }
  fclose(dump_state.out);
  fclose(in);
  return 0;
}
