// Fuzz target: hexweave's Intel HEX reader and writer on arbitrary input.
//
// Each input is read as the one input file of a run (from memory), then the
// image is written to /dev/null as Intel HEX and its log sections are
// composed.  A fatal message ends the input instead of the process: the
// exit routine the message system calls throws back here.
#include "alert.h"
#include "hwhex.h"
#include "hwimage.h"
#include "hwlog.h"
#include "hwmain.h"
#include "hwoptions.h"
#include "msgids.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

struct fatal_end {};

[[noreturn]] void end_input_run(int) { throw fatal_end{}; }

FILE *sink = nullptr;

void set_up_messages(void) {
  alert_setComponent("hexweave");
  alert_setCleanup(end_input_run);
  alert_setMessageState(msg::checksum_error_in_intel_hex_file, ALERT_STATE_DEMOTE);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  stderr = fopen("/dev/null", "w");
  sink = fopen("/dev/null", "w");
  set_up_messages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  hexweave_reset();
  FILE *in = size ? fmemopen(const_cast<uint8_t *>(data), size, "rb") : nullptr;
  if (!in) return 0;
  HwInput input;
  input.argument = input.name = "fuzz.hex";
  input.file = in;
  hw_image.inputNames.push_back(input.argument);
  hw_opts.inputs.push_back(input);
  bool fatal = false;
  try {
    hw_readHex(hw_opts.inputs[0], 1);
    hw_writeHex(sink);
    hw_memoryUsageText();
    hw_memoryMapText();
  } catch (const fatal_end &) {
    fatal = true;
  }
  if (hw_opts.inputs[0].file) fclose(hw_opts.inputs[0].file);
  hw_opts.inputs[0].file = nullptr;
  if (fatal) {
    alert_reset();
    set_up_messages();
  }
  return 0;
}
