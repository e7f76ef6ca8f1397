// Fuzz target of tarvish's SDB reader: the input is the SDB file of one
// module, read for a mid-range device, then listed, regrouped by source
// file and given its address ranges, as a run that writes ELF does.  A
// fatal message ends the case, not the process.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "alert.h"
#include "elfdw_settings.h"
#include "machine.h"
#include "model.h"
#include "sdb.h"
#include "segment.h"
#include "settings.h"
#include "type.h"

namespace {

struct FatalEnd {};

[[noreturn]] void endCase(int) { throw FatalEnd{}; }
void dropLine(const char *) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  stderr = fopen("/dev/null", "w");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  alert_reset();
  alert_setFunc(dropLine);
  alert_setCleanup(endCase);
  alert_setMaxErrors(1000000);
  tarv_settings = {};
  tarv_settings.codeSpaces = {0};
  tarv_settings.dataSpaces = {1};
  tarv_settings.fakeRedefinitions = size > 0 && (data[0] & 1);
  elfdw_settings = {};
  elfdw_settings.useLoclists = DWARF_USE_AUTO;
  dbg_model = {};
  dbg_segments = {};
  sdb_state = {};
  dbg_types = {};
  machine_state = {};
  machine_state.processor = "16F877";
  FILE *f = tmpfile();
  if (!f) return 0;
  fwrite(data, 1, size, f);
  rewind(f);
  try {
    if (sdb_read_stream(f, "fuzz.sdb", "fuzz.obj")) {
      sdb_dump(stderr, sdb_state.global, 0);
      sdb_raise_all_files();
      sdb_calc_ranges();
    }
  } catch (const FatalEnd &) {}
  fclose(f);
  return 0;
}
