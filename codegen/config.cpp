// config: the configuration records of the p-code.  A configuration
// pragma of the C source reaches the code generator as a record of tokens;
// each name = value item programs a configuration register or one of its
// settings in the device model, whose settings the data output later
// writes into the assembly.  The legacy form (--legacy_config=, or p-code
// of version 3.2) has one "name=value" token per item; the current form is
// a token list that the device model's pragma parser cuts into items.
#include <cstring>
#include <string>

#include "alert.h"
#include "cfgdata.h"
#include "msgids.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_funcrec.h"
#include "cg_options.h"
#include "pcode.h"

namespace {

bool legacyMode(void) { return cg_opts.legacyConfig || pcodeIsV32(); }

void badCode(void) { alert_msgOnce(msg::bad_intermediate_code); }

}  // namespace

// Programs one item: a whole register given a number, or a setting given
// one of its value names or a number for its field.
void cfg_handleSetting(const char *what, const char *with) {
  DB_ASSERT(what != NULL);
  DB_ASSERT(with != NULL);
  uint64_t number = 0;
  bool isNumber = *with != '\0' && cfg_parse_number(with, &number);
  if (cfg_register *reg = cfg_find_register_by_name(what); reg != nullptr && isNumber) {
    cfg_program_register(reg, number);
    return;
  }
  if (cfg_setting *setting = cfg_find_setting(what); setting != nullptr) {
    if (cfg_find_value(setting, with) != nullptr) {
      cfg_program(what, with);
      return;
    }
    if (isNumber) {
      cfg_program_setting_literal(setting, number);
      return;
    }
  }
  if (legacyMode())
    badCode();
  else
    alert_msg(msg::unknown_configuration_setting_register_used, what, with);
}

void cfg_handleRecord(vector *toks) {
  DB_ASSERT(toks != NULL);
  bool legacy = legacyMode();
  if (vec_size(toks) == 0) {
    if (legacy)
      badCode();
    else
      alert_msg(msg::syntax_error_in_configuration_argument);
    vec_destroy(toks);
    return;
  }
  for (uint32_t i = 0; i < vec_size(toks); ++i) {
    const char *token = static_cast<const char *>(vec_elementAt(toks, i));
    if (legacy) {
      const char *eq = strchr(token, '=');
      if (eq == nullptr) {
        badCode();
        continue;
      }
      std::string name(token, static_cast<size_t>(eq - token));
      cfg_handleSetting(name.c_str(), eq + 1);
      continue;
    }
    if (strcmp(token, "__config") == 0) {
      badCode();
      continue;
    }
    // The parser reads the list as name = value items, from this token on:
    // a "__config" before it has been reported and stays skipped.
    if (i == 0) {
      cfg_parse_pragma(toks, cfg_handleSetting);
    } else {
      vector *rest = vec_new();
      for (uint32_t k = i; k < vec_size(toks); ++k) vec_add(rest, vec_elementAt(toks, k));
      cfg_parse_pragma(rest, cfg_handleSetting);
      vec_destroy(rest);
    }
    break;
  }
  vec_destroy(toks);
}
