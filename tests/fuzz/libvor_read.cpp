// Fuzz target of the librarian's library reader: the input is a library
// file that is opened and measured, listed with its symbols, and copied
// entry by entry and body by body into a new library beside it, as the
// keys s, d and o do.  Every end of a run (an error of the librarian, or a
// fatal message) throws back here instead of ending the process.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "alert.h"
#include "library.h"
#include "osdep.h"

namespace {

struct run_end {};

[[noreturn]] void end_run(int) { throw run_end{}; }

void set_up_messages(void) {
  alert_setComponent("librarian");
  alert_setCleanup([](int status) {
    lv_cleanup(status);
    end_run(status);
  });
}

std::string dir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  stderr = fopen("/dev/null", "w");
  char *d = osdep_tempDir();
  dir = d;
  free(d);
  set_up_messages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string lib = dir + "/fuzz.lib";
  FILE *f = fopen(lib.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  libvor = {};
  libvor.endHook = end_run;
  libvor.quiet = true;
  try {
    open_library(lib, false);
    walk_directory(
        [](const std::string &, uint32_t) { walk_symbols([](const std::string &, uint8_t) {}); });
    rewind_library();
    open_body_reader();
    create_temp_library();
    walk_directory([](const std::string &, uint32_t) { copy_directory_entry(); });
    rewind_library();
    walk_directory([](const std::string &, uint32_t) { copy_module_body(); });
    lv_cleanup(0);
  } catch (const run_end &) {
    alert_reset();
    set_up_messages();
  }
  return 0;
}
