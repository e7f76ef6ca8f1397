// The configuration words of --pragmaconfig=driver.
#include "config.h"

#include "alert.h"
#include "cfgdata.h"
#include "driver.h"
#include "msgids.h"
#include "stringcache.h"
#include "sym_table.h"
#include "target.h"
#include "vector.h"

#include <cinttypes>
#include <cstring>
#include <set>
#include <string>

namespace {

// The marks kept between reading the symbols and writing the listing, plus the layout of the
// current unit. A register in `literal` is also in `specified`; the first set picks the comment
// form, the second decides which units are written.
struct ConfigState {
  std::set<const cfg_register *> specified;  // programmed by the program
  std::set<const cfg_register *> literal;    // set as a whole by __LITCFG_
  uint32_t count = 1, delta = 1, alignment = 1;
};
ConfigState config;

bool cfgFilter(const char *name) { return cache_startsWith(name, "__CFG_"); }
bool litcfgFilter(const char *name) { return cache_startsWith(name, "__LITCFG_"); }

// Takes "__CFG_A$B" as value B of setting A, where the symbol's number is not used, and "__CFG_A"
// as a number for the setting or register A. A name that matches nothing leaves no mark.
void programSymbol(const char *symbol) {
  std::string rest = symbol + strlen("__CFG_");
  uint64_t value = symt_symbol_value(symbol);
  size_t dollar = rest.find('$');
  if (dollar != std::string::npos) {
    std::string valueName = rest.substr(dollar + 1);
    rest.resize(dollar);
    if (cfg_setting *s = cfg_program(rest.c_str(), valueName.c_str()))
      config.specified.insert(s->reg);
    return;
  }
  // Settings are tried first, so a name shared by a setting and a register programs the setting.
  if (cfg_setting *s = cfg_find_setting(rest.c_str())) {
    cfg_program_setting_literal(s, value);
    config.specified.insert(s->reg);
  } else if (cfg_register *r = cfg_find_register_by_name(rest.c_str())) {
    cfg_program_register(r, value);
    config.specified.insert(r);
  }
}

void literalSymbol(const char *symbol) {
  const char *text = symbol + strlen("__LITCFG_");
  uint64_t address = 0;
  cfg_register *r = cfg_parse_number(text, &address) ? cfg_find_register(address) : nullptr;
  if (!r) {
    alert_msg(msg::ignoring_configuration_programming_of_unimplemented_register, text);
    return;
  }
  uint64_t value = symt_symbol_value(symbol);
  // Has to come before the mark and the store below, which would make the register look specified
  // and the values equal. Repeating the same value gives no message.
  if (config.specified.count(r) && r->value != value)
    alert_msg(msg::reprogramming_configuration_register_at_0x, static_cast<unsigned>(address));
  config.specified.insert(r);
  config.literal.insert(r);
  r->value = value;
}

// The filter and the position belong to the symbol table, not to this call, so an action must not
// start another iteration. The filter is removed at the end for later users.
void forEachSymbol(symt_filter filter, void (*action)(const char *)) {
  symt_set_filter(filter);
  symt_iterate(SYMT_RESET);
  while (const char *name = symt_iterate(SYMT_NEXT)) action(name);
  symt_set_filter(nullptr);
}

void writeRegister(FILE *f, cfg_register *r) {
  const char *name = cfg_get_register_name(r);
  fprintf(f, "\n; Config register %s%s@ 0x%" PRIX64 "\n", name ? name : "", name ? " " : "",
          r->address);
  vector *settings = cfg_register_settings(r);
  uint32_t count = settings ? vec_size(settings) : 0;
  if (config.literal.count(r)) {
    fprintf(f, ";\tusing specified literal value\n");
  } else if (!config.specified.count(r)) {
    if (count)
      alert_msg(msg::missing_configuration_setting_for_config_word,
                static_cast<unsigned>(r->address));
    fprintf(f, ";\tunspecified using default value\n");
  } else {
    // Lists every setting of a specified register, including those the program left at their
    // defaults.
    for (uint32_t i = 0; i < count; ++i) {
      auto *s = static_cast<cfg_setting *>(vec_elementAt(settings, i));
      fprintf(f, ";\t%s\n", s->description ? s->description : "");
      const char *settingName = cfg_get_setting_name(s);
      if (s->how == CFG_BYNAME && s->cur.value)
        fprintf(f, ";\t%s = %s, %s\n", settingName, cfg_get_value_name(s->cur.value),
                s->cur.value->description ? s->cur.value->description : "");
      else if (s->how == CFG_LITERAL)
        fprintf(f, ";\t%s = 0x%" PRIX64 ", user specified literal\n", settingName, s->cur.literal);
      else
        fprintf(f, ";\t%s = 0x%" PRIX64 ", unprogrammed default\n", settingName,
                cfg_setting_value(s));
    }
  }
  fprintf(f, "\n");
  // The directive is written in all three cases; only the comments above it differ.
  tgt_config_word(f, r->address, r->mask, r->value);
}

}  // namespace

void config_reset(void) { config = ConfigState{}; }

void config_set_layout(uint32_t count, uint32_t delta, uint32_t alignment) {
  // Zero becomes 1: the alignment is a divisor, a count of 0 would write nothing, and a delta of 0
  // would repeat one address.
  config.count = count ? count : 1;
  config.delta = delta ? delta : 1;
  config.alignment = alignment ? alignment : 1;
}

void config_read_symbols(void) {
  if (!cfg_load_enabled() || !cfg_is_ready()) return;
  // Named settings go first, so that a literal has the last word and can report that it changes
  // them.
  forEachSymbol(cfgFilter, programSymbol);
  forEachSymbol(litcfgFilter, literalSymbol);
}

void config_write_listing(FILE *f) {
  if (!cfg_load_enabled() || !cfg_is_ready()) return;
  cfg_sort_registers();
  bool any = false, written = false;
  uint64_t lastUnit = 0;
  cfg_first_register();
  while (cfg_register *r = cfg_next_register()) {
    tgt_config_layout(r);
    // With alignment 4, address 0x300002 gives unit 0x300000; count 4 and delta 1 then cover
    // 0x300000 to 0x300003.
    uint64_t unit = r->address - r->address % config.alignment;
    // Only the last unit written is remembered, which relies on the sort above. `written` is
    // needed because 0 is also a possible unit address.
    if (written && unit == lastUnit) continue;
    bool wanted = (dopt.runtime & RUNTIME_CONFIG) != 0;
    for (uint32_t i = 0; !wanted && i < config.count; ++i)
      if (cfg_register *other = cfg_find_register(unit + uint64_t{i} * config.delta))
        wanted = config.specified.count(other) != 0;
    if (!wanted) continue;
    written = any = true;
    lastUnit = unit;
    // One specified register brings out the whole unit, with blanks at addresses that have no
    // register.
    for (uint32_t i = 0; i < config.count; ++i) {
      uint64_t address = unit + uint64_t{i} * config.delta;
      if (cfg_register *slot = cfg_find_register(address)) {
        writeRegister(f, slot);
      } else {
        fprintf(f, "\n; Padding undefined space\n");
        tgt_config_blank(f, address);
      }
    }
  }
  if (any) fprintf(f, "\n");
}
