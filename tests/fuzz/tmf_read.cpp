// Fuzz target of the TMF reader: the input is a TMF file, read into the
// tables and asked every query the driver and the debug converter ask
// (function ranges of every symbol, the sorted mappings of every object
// file, ...), then written out again.  A fatal message ends the case, not
// the process.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "alert.h"
#include "tmf.h"

namespace {

struct FatalEnd {};

[[noreturn]] void endCase(int) { throw FatalEnd{}; }
void dropLine(const char *) {}

// A private file of this process, made once.
std::string privatePath() {
  char name[] = "/tmp/zvfuzztmfXXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) abort();
  close(fd);
  return name;
}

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
    f = fopen(in.c_str(), "r");
    if (f && tmf_isTMF(f)) {
      tmf_read(f, in.c_str());
      f = nullptr;
      query();
      if (tmf_state.tmf_initialised) tmf_write(out.c_str());
    }
  } catch (const FatalEnd &) {}
  if (f) fclose(f);
  tmf_term();
  return 0;
}
