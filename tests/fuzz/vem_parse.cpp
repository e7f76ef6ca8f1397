// libFuzzer target: the parser over one preprocessed translation unit.
//
// The input's first byte selects language options (the bit type, 24-bit
// integers, wide long long, _Bool, unsigned plain char, strict mode); the
// rest is the source text, line markers, pragmas and assembly blocks
// included.  The parser starts from its program-start state for every
// input.  A fatal message or the error limit ends a run as it ends the
// program, through the exit routine, which here unwinds back to the target
// instead of ending the process.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "alert.h"
#include "inlineasm.h"
#include "legacycfg.h"
#include "lexer.h"
#include "pcode.h"
#include "pragma.h"
#include "settings.h"
#include "unit.h"
#include "unit_runner.h"

namespace {

struct RunEnded {};

[[noreturn]] void end_run(int) { throw RunEnded{}; }

void quiet(const char *) {}

void options_from(uint8_t bits) {
  opt_bit_type = bits & 0x01;
  opt_int24 = bits & 0x02;
  opt_long_long = bits & 0x04;
  boolEnabled = bits & 0x08;
  opt_unsigned_char = bits & 0x10;
  opt_strict = bits & 0x20;
}

}  // namespace

// Every input starts the parser's modules afresh in one process, and those
// resets let go of what the end of a process would reclaim (the tables of
// a run): leaks are looked for in the sanitizer runs of the whole programs,
// not here.
extern "C" const char *__lsan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  pragma_install();
  inlineasm_install();
  legacycfg_install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  vemtest_resetParser();
  alert_setFunc(quiet);
  alert_setMaxErrors(20);
  alert_setCleanup(end_run);
  inlineasm_reset();
  if (size > 0) {
    options_from(data[0]);
    data++;
    size--;
  }
  FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "r");
  FILE *out = std::fopen("/dev/null", "w");
  if (!in || !out) {
    if (in) std::fclose(in);
    if (out) std::fclose(out);
    return 0;
  }
  vem_input_name = "fuzz.c";
  lex_init(in);
  lex_file = vem_input_name;
  alert_setPreHook(set_message_location);
  try {
    pcode_open_temps(nullptr);
    pcode_out = out;
    emit_header(out);
    pragma_start_unit();
    translation_unit();
    pcode_finish();
  } catch (const RunEnded &) {
    // A fatal message or the error limit: the program would end here.
  }
  pcode_close_temps();
  std::fclose(out);
  std::fclose(in);
  alert_setFunc(nullptr);
  return 0;
}
