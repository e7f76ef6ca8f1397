// Fuzz target of the TMF reader: the input is a TMF file, read into the
// tables and asked every query the driver and the debug converter ask
// (function ranges of every symbol, the sorted mappings of every object
// file, ...), then written out again.  A fatal message ends the case, not
// the process.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzzfile.h"
#include "tmf.h"

namespace {

void query() {
  uint64_t sum = 0;
  for (const TmfPsect *ps : tmf_psects()) sum += ps->tmfps_length;
  for (const TmfSymbol *s : tmf_symbols()) {
    if (tmf_symbol_psect(s)) ++sum;
    sum += tmf_function_size(s->tmfsym_name);
    sum += tmf_ranges_size(tmf_function_ranges(s->tmfsym_name));
  }
  for (const char *obj : tmf_line_objects()) sum += tmf_lines_of(obj).size();
  tmf_sort_lines();
  tmf_unused_foreach([&](const char *, uint64_t lo, uint64_t hi, uint32_t) { sum += hi - lo; });
  sum += tmf_splits().size() + tmf_dabs().size() + tmf_segments().size() + tmf_notes().size();
  if (sum == 1) fputc(0, stderr);  // keeps the walks from being optimised away
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  stderr = fopen("/dev/null", "w");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string in = fuzz_private_path("zvfuzztmf"),
                           out = fuzz_private_path("zvfuzztmf");
  if (!fuzz_write_input(in, data, size)) return 0;
  fuzz_quiet_messages();
  FILE *f = nullptr;
  try {
    f = fopen(in.c_str(), "r");
    if (f && tmf_isTMF(f)) {
      tmf_read(f, in.c_str());
      f = nullptr;
      query();
      if (tmf_state.tmf_initialised) tmf_write(out.c_str());
    }
  } catch (const FuzzFatalEnd &) {}
  if (f) fclose(f);
  tmf_term();
  return 0;
}
