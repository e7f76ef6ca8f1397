// Fuzz target: preprocessing a buffer as the main input of cprep.
//
// Each input runs from a clean state (no macros, conditionals or inputs
// left by the one before); the predefined macros are there.  A fatal
// message ends the input instead of the process: the exit routine the
// message system calls throws back here.  What cprep writes goes to
// /dev/null; the sanitizers and libFuzzer keep the real standard error.
#include "alert.h"
#include "options.h"
#include "report.h"
#include "scanner.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

struct fatal_end {};

[[noreturn]] void end_input_run(int) { throw fatal_end{}; }

void set_up_messages(void) {
  alert_setComponent("preprocessor");
  report_init();
  alert_setCleanup(end_input_run);
  alert_setFormats("%f: %l: (%n) %s (error)", "%f: %l: (%n) %s (warning)", "%f: %l: %s");
  // The program's own error limit: past it a run ends as cprep's does.
  alert_setMaxErrors(10);
  alert_setWarningLevel(-9);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // cprep's own writing goes nowhere; the sanitizers write to descriptor 2.
  stdout = fopen("/dev/null", "w");
  stderr = fopen("/dev/null", "w");
  set_up_messages();
  main_input_name = "fuzz.c";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "r");
  if (!in) return 0;
  scanner_init();
  predefine_macros();
  bool fatal = false;
  try {
    preprocess_main_input(in);
  } catch (const fatal_end &) {
    fatal = true;
  }
  // The main input's stream is closed when it ends; after a fatal message
  // the reset closes it.
  preprocessor_reset();
  if (fatal) {
    // The message system ends the program only once: start it afresh.
    alert_reset();
    set_up_messages();
  }
  fflush(stdout);
  return 0;
}
