// formats: the format table and the look-up of format keys.
#include "formats.h"

#include <cstring>

#include "alert.h"
#include "msgids.h"
#include "vcoff.h"

namespace {

// The operations a format does without doing anything.
bool write_nothing(FILE *, const char *) { return false; }
// UBROF uses this and read_done: both report success while neither the stream nor the model is
// touched. ELF reading uses read_nothing, which reports failure.
bool write_done(FILE *, const char *) { return true; }
bool read_done(FILE *, const char *) { return true; }
bool read_nothing(FILE *, const char *) { return false; }
bool dump_nothing(FILE *) { return false; }

}  // namespace

// Row i holds format number i + 1, so the rows must stay in the order of the FMT_ constants.
// Within a row the designators must follow the member order of DebugFormat, as C++20 demands.
const DebugFormat debug_formats[FMT_COUNT] = {
    {.identify = tarvsym_identify,
     .read = tarvsym_read,
     .write = write_nothing,
     .dump = dump_nothing,
     .description = "Tavlo ZV8 Tarvish Map File",
     .key = "tarvsym",
     .extension = "tmf",
     .binary = 0},
    {.identify = morven_identify,
     .read = morven_read,
     .write = morven_write,
     .dump = dump_nothing,
     .description = "MORVEN Software",
     .key = "morven",
     .extension = "sym",
     .binary = 0},
    {.identify = ihex_identify,
     .read = ihex_read,
     .write = ihex_write,
     .dump = dump_nothing,
     .description = "Intel HEX",
     .key = "ihex",
     .extension = "hex",
     .binary = 0},
    {.identify = s19_identify,
     .read = s19_read,
     .write = s19_write,
     .dump = dump_nothing,
     .description = "Motorola HEX",
     .key = "s19",
     .extension = "hex",
     .binary = 0},
    {.identify = vcoff_identify,
     .read = vcoff_read,
     .write = vcoff_write,
     .dump = vcoff_dump,
     .description = "Vendrel COFF",
     .key = "vcoff",
     .extension = "cof",
     .binary = 1},
    {.identify = elf_format_identify,
     .read = read_nothing,
     .write = elf_format_write,
     .dump = elf_format_dump,
     .description = "ELF/DWARF",
     .key = "elf",
     .extension = "elf",
     .binary = 1},
    {.identify = ubrof_identify,
     .read = read_done,
     .write = write_done,
     .dump = ubrof_dump,
     .description = "UBROF",
     .key = "ubrof",
     .extension = "d43",
     .binary = 1},
};

// The number must be in 1..FMT_COUNT; it becomes the index without a check.
const DebugFormat &debug_format(int number) { return debug_formats[number - 1]; }

int find_format(const char *key) {
  // An empty key would match as the beginning of every key, so it is refused here. The strlen
  // below relies on alert_fatal not returning for a null key.
  if (!key || !*key) alert_fatal(msg::null_file_format_name);
  size_t n = std::strlen(key);
  int found = 0;
  for (int i = 0; i < FMT_COUNT; ++i) {
    const char *k = debug_formats[i].key;
    if (std::strcmp(k, key) == 0) return i + 1;
    if (std::strncmp(k, key, n) == 0) {
      // The present keys all start with different letters, so one letter is enough: "v" gives 5. A
      // new key that shares a beginning makes short forms ambiguous.
      if (found) alert_fatal(msg::ambiguous_file_format_name, key);
      found = i + 1;
    }
  }
  if (!found) alert_fatal(msg::unknown_file_format_name, key);
  return found;
}
