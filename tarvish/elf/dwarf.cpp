// dwarf: version, address size and the internal error of the DWARF writers.
#include "dwarf.h"

#include <cstring>

#include "alert.h"
#include "elfdw_settings.h"
#include "msgids.h"
#include "zvdebug.h"

void dwarf_parse_use_option(int *setting, const char *text) {
  static const struct {
    const char *word;
    int value;
  } words[] = {{"never", DWARF_USE_NEVER}, {"auto", DWARF_USE_AUTO}, {"always", DWARF_USE_ALWAYS}};
  for (const auto &w : words) {
    if (std::strcmp(text, w.word) == 0) {
      *setting = w.value;
      return;
    }
  }
  DB_ASSERT(!"unknown DWARF usage");
}

unsigned dwarf_version() {
  return elfdw_settings.useRanges != DWARF_USE_NEVER ||
                 elfdw_settings.useLoclists != DWARF_USE_NEVER
             ? 3
             : 2;
}

bool dwarf_version_supported(unsigned version) { return version == 2 || version == 3; }

unsigned dwarf_address_size(unsigned requested) {
  switch (requested) {
    case 1:
    case 2:
    case 4:
    case 8:
      return requested;
    case 3:
      return 4;
    case 5:
    case 6:
    case 7:
      return 8;
    default:
      break;
  }
  alert_fatal(msg::can_t_handle_address_size, static_cast<unsigned long>(requested));
}

// The catalogue's row of this message separates its fields by blanks, so
// the generated names leave it out.
constexpr int DWARF_INTERNAL_ERROR = 1521;

void dwarf_internal_error() { alert_fatal(DWARF_INTERNAL_ERROR); }
