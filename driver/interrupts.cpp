// --undefints, the initial vector-table base, and the configuration data
// paths of the chip.
#include "interrupts.h"

#include "alert.h"
#include "cfgdata.h"
#include "chip.h"
#include "driver.h"
#include "msgids.h"
#include "mvopt.h"
#include "osdep.h"
#include "registry.h"
#include "stringcache.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// Settles the undefined-interrupt action and the vector-table base for the selected chip, turns
// them into option strings, and finds the chip's configuration files. undefints_resolve writes its
// results to dopt and ints, and the two option functions read them from there. Those functions
// build their string once and keep it, so undefints_resolve must run first; a string made earlier
// stays until interrupts_reset. The configuration lookups use none of this state.
struct InterruptState {
  uint64_t base = 0;
  const char *undefints = nullptr;
  const char *ivtinit = nullptr;
};
InterruptState ints;

const char *valueName(uint64_t v) {
  switch (v) {
    case UNDEFINTS_IGNORE:
      return "ignore";
    case UNDEFINTS_RESET:
      return "reset";
    case UNDEFINTS_SWBP:
      return "swbp";
    case UNDEFINTS_SELFJMP:
      return "selfjmp";
    default:
      return nullptr;
  }
}

// The installation's file of the chip (the selected one for NULL) of the
// kind "cfgdata" or "cfgmap", whether or not it exists.
const char *configFile(const char *chip, const char *kind) {
  // An explicit chip wins, then the alias, then the chip's own name. With chip NULL, drv.chip must
  // be set.
  const char *name = chip ? chip : (drv.chip->c_alias ? drv.chip->c_alias : drv.chip->c_name);
  // Chip "ABC12" and kind "cfgmap" give "abc12.cfgmap" in the cfgmap directory; if no installation
  // path can be made, the bare file name is returned.
  const char *file = cache_lower(cache_printf("%s.%s", name, kind));
  const char *path = reg_mkpath(REG_DAT, cache_joinPath(kind, file));
  return path ? path : file;
}

const char *configPath(const char *chip, const char *kind) {
  if (!cfg_load_enabled() || (!chip && !drv.chip)) return nullptr;
  const char *path = configFile(chip, kind);
  // A missing file is fatal here, while the config_has functions only report it, so they suit
  // callers that can do without the data.
  if (!osdep_exists(path)) alert_fatal(msg::can_t_open_configuration_registers_data, path);
  return path;
}

}  // namespace

void undefints_resolve(void) {
  const chip_info *ci = drv.chip;
  if (!ci) return;
  uint64_t v = dopt.undefints;
  bool ivt = chip_supportsIVT(ci);
  if (chip_hasInterrupts(ci)) {
    if (v == 0) v = ivt ? UNDEFINTS_RESET : UNDEFINTS_IGNORE;
    // This runs after the default is chosen, so the default is adjusted too: on a chip with a
    // vector table but no reset, 0 becomes RESET and then SELFJMP.
    if (!chip_hasReset(ci) && (v == UNDEFINTS_SWBP || v == UNDEFINTS_RESET)) v = UNDEFINTS_SELFJMP;
  } else if (v > UNDEFINTS_IGNORE) {
    alert_msg(msg::sub_options_ignored, "undefints", valueName(v) ? valueName(v) : "");
    v = UNDEFINTS_IGNORE;
  }
  dopt.undefints = v;

  if (!(dopt.runtime & RUNTIME_IVT)) return;
  const std::string &text = dopt.ivt_text;
  if (!ivt) {
    if (!text.empty()) {
      alert_msg(msg::ignoring_invalid_runtime_sub_option_argument, "ivt", text.c_str());
      dopt.runtime &= ~static_cast<uint64_t>(RUNTIME_IVT);
    }
    return;
  }
  if (text.empty()) return;
  // strtoull reports overflow only through errno and does not clear it on success, so an old error
  // would reject a good number.
  errno = 0;
  char *end = nullptr;
  // Base 0 reads "0x800" as 2048 and "800" as decimal. "0800" is taken as octal, stops at the '8'
  // and is rejected by the *end test.
  unsigned long long n = strtoull(text.c_str(), &end, 0);
  // The sign is tested separately because strtoull accepts "-1" and wraps it to a huge value.
  if (errno != 0 || *end != '\0' || text[0] == '-' || text[0] == '+') {
    alert_msg(msg::invalid_runtime_sub_option_argument, "ivt", text.c_str());
    dopt.runtime &= ~static_cast<uint64_t>(RUNTIME_IVT);
    return;
  }
  if (n < chip_ivtBase(ci)) {
    alert_msg(msg::runtime_sub_option_ivt_specifies_a, static_cast<unsigned long>(n));
    // The runtime bit stays set, so with base 0 ivtinit_option yields "--ivtinit=default" rather
    // than "none".
    ints.base = 0;
    return;
  }
  ints.base = n;
}

uint64_t ivt_base(void) { return ints.base; }

void interrupts_reset(void) { ints = InterruptState{}; }

const char *undefints_option(void) {
  if (!ints.undefints) {
    const char *name = valueName(dopt.undefints);
    // A value without a name gives an empty string instead of NULL, which also marks the result as
    // already built.
    ints.undefints = name ? cache_printf("--undefints=%s", name) : "";
  }
  return ints.undefints;
}

const char *ivtinit_option(void) {
  if (!ints.ivtinit) {
    if (!(dopt.runtime & RUNTIME_IVT))
      ints.ivtinit = "--ivtinit=none";
    else if (ints.base)
      ints.ivtinit = cache_printf("--ivtinit=%llX", static_cast<unsigned long long>(ints.base));
    else
      ints.ivtinit = "--ivtinit=default";
  }
  return ints.ivtinit;
}

const char *config_cfgdata_path(const char *chip) { return configPath(chip, "cfgdata"); }
bool config_has_cfgdata(const char *chip) {
  return cfg_load_enabled() && osdep_exists(configFile(chip, "cfgdata"));
}
const char *config_cfgmap_path(const char *chip) { return configPath(chip, "cfgmap"); }

bool config_has_cfgmap(void) {
  return cfg_load_enabled() && drv.chip && osdep_exists(configFile(nullptr, "cfgmap"));
}
