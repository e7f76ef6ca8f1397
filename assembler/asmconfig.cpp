/*
 * Applies CONFIG items to the device's configuration data and later has the resulting words
 * placed, each preceded by comments that explain it. An item's name is tried as a register, then
 * as a setting, then as one of the assembler's own options, and is reported when none matches.
 * Items leave their traces in asm_config: two flags feed the auto policy, and the set of registers
 * decides which units are written. cfg_make_psects reads all of this, so it has to run after the
 * last item.
 */
#include "asmconfig.h"

#include <cinttypes>
#include <cstring>

#include "alert.h"
#include "asmstate.h"
#include "cfgdata.h"
#include "msgids.h"
#include "nodes.h"
#include "stringcache.h"
#include "vector.h"

AsmConfigState asm_config;

namespace {

// Register states as the assembler keeps them.
enum : uint32_t { STATE_BY_SETTINGS = 0, STATE_LITERAL = 1, STATE_UNPROGRAMMED = 2 };

void passIgnoreCmsgs() { cfg_ignore_cmsgs(asm_config.ignoreCmsgs ? 1 : 0); }

// Notes that an item named something at `address`: a configuration word or
// an ID location was programmed.
void noteProgrammed(uint64_t address) {
  // Callers get here before they check the item's value, so an item with a rejected value still
  // counts for the auto policy.
  if (chip_is_config_addr(address)) asm_config.configProgrammed = true;
  if (chip_is_idloc_addr(address)) asm_config.idlocProgrammed = true;
}

// The set decides whether cfg_make_psects writes the register's unit; the state only selects how
// writeRegister explains the word.
void markProgrammed(cfg_register *reg, uint32_t state) {
  asm_config.programmed.insert(reg);
  reg->state = state;
}

const char *hexNumber(int64_t number) {
  return cache_printf("0x%lX", static_cast<unsigned long>(number));
}

// The assembler's options: on/off ones, and off/auto/always ones.
bool *onOffOption(const char *name) {
  // Returns the option's own storage for the caller to write through; nullptr lets the caller try
  // the next kind of name.
  if (strcmp(name, "ignore_cmsgs") == 0) return &asm_config.ignoreCmsgs;
  if (strcmp(name, "apply_mask") == 0) return &asm_config.applyMask;
  if (strcmp(name, "pad_punits") == 0) return &asm_config.padUnits;
  return nullptr;
}

uint8_t *defaultsOption(const char *name) {
  if (strcmp(name, "default_idlocs") == 0) return &asm_config.defaultIdlocs;
  if (strcmp(name, "default_configs") == 0) return &asm_config.defaultConfigs;
  return nullptr;
}

// The field's mask shifted down to bit 0.
uint64_t fieldMask(const cfg_setting *s) { return cfg_field_value(s, s->mask); }

}  // namespace

void cfg_prog_with_name(const char *name, const char *valueName) {
  passIgnoreCmsgs();
  if (cfg_register *reg = cfg_find_register_by_name(name)) {
    // A whole register needs a number.
    noteProgrammed(reg->address);
    alert_msg(msg::unknown_configuration_setting_register_used, name, valueName);
    return;
  }
  if (cfg_setting *s = cfg_find_setting(name)) {
    noteProgrammed(s->reg->address);
    s->name = cache_string(name);
    if (!cfg_find_value(s, valueName)) {
      alert_msg(msg::unknown_configuration_setting_register_used, name, valueName);
      return;
    }
    // A value that conflicts with earlier programming is reported by the
    // device model.
    if (cfg_program_setting_name(s, valueName)) markProgrammed(s->reg, STATE_BY_SETTINGS);
    return;
  }
  if (bool *flag = onOffOption(name)) {
    if (strcmp(valueName, "on") == 0 || strcmp(valueName, "off") == 0)
      *flag = strcmp(valueName, "on") == 0;
    else
      alert_msg(msg::syntax_error_in_configuration_argument);
    // The option just set may be ignore_cmsgs. cfg_make_psects does not pass it on, so without
    // this call a change made by the last item would not reach the device model.
    passIgnoreCmsgs();
    return;
  }
  if (uint8_t *policy = defaultsOption(name)) {
    // An unknown word is reported and leaves the policy as it was.
    if (strcmp(valueName, "always") == 0)
      *policy = CFG_DEFAULT_ALWAYS;
    else if (strcmp(valueName, "auto") == 0)
      *policy = CFG_DEFAULT_AUTO;
    else if (strcmp(valueName, "off") == 0)
      *policy = CFG_DEFAULT_OFF;
    else
      alert_msg(msg::syntax_error_in_configuration_argument);
    passIgnoreCmsgs();
    return;
  }
  alert_msg(msg::unknown_configuration_setting_register_used, name, valueName);
}

void cfg_prog_with_value(const char *name, int64_t number) {
  passIgnoreCmsgs();
  uint64_t value = static_cast<uint64_t>(number);
  if (cfg_register *reg = cfg_find_register_by_name(name)) {
    noteProgrammed(reg->address);
    cfg_program_register(reg, value);
    // A register divided into settings is marked as programmed by settings even though one number
    // filled it, so that the output explains it setting by setting.
    if (vec_size(reg->settings) == 0) {
      markProgrammed(reg, STATE_LITERAL);
    } else {
      markProgrammed(reg, STATE_BY_SETTINGS);
      // Bits outside the mask come from the default: with mask 0x0F, default 0xF5 and value 0x03,
      // 0xF0 is added and the word becomes 0xF3.
      reg->value |= reg->defvalue & ~reg->mask;
    }
    return;
  }
  if (cfg_setting *s = cfg_find_setting(name)) {
    noteProgrammed(s->reg->address);
    s->name = cache_string(name);
    // The number must fit the field once shifted down: a mask of 0x30 gives 0x3, so 3 passes and 4
    // is reported. A negative number has its high bits set and fails for a narrow field.
    if (value & ~fieldMask(s)) {
      alert_msg(msg::unknown_configuration_setting_register_used, name, hexNumber(number));
      return;
    }
    // A conflict with earlier programming is reported by the device model.
    if (cfg_program_setting_literal(s, value)) markProgrammed(s->reg, STATE_BY_SETTINGS);
    return;
  }
  if (bool *flag = onOffOption(name)) {
    *flag = number != 0;
    passIgnoreCmsgs();
    return;
  }
  // A number can only choose always or off; auto has to be written by name.
  if (uint8_t *policy = defaultsOption(name)) {
    *policy = number != 0 ? CFG_DEFAULT_ALWAYS : CFG_DEFAULT_OFF;
    return;
  }
  alert_msg(msg::unknown_configuration_setting_register_used, name, hexNumber(number));
}

// Zeros become 1 because the alignment is a divisor in cfg_make_psects, a step of 0 would visit
// one address repeatedly, and a count of 0 would write nothing.
void cfg_set_unit_layout(uint32_t registers, uint32_t delta, uint32_t align) {
  asm_config.unitRegisters = registers ? registers : 1;
  asm_config.unitDelta = delta ? delta : 1;
  asm_config.unitAlign = align ? align : 1;
}

namespace {

// Under auto, one programmed word of a kind brings in the defaults for that whole kind, not just
// for its own unit.
bool defaultsWritten(uint8_t policy, bool programmed) {
  return policy == CFG_DEFAULT_ALWAYS || (policy == CFG_DEFAULT_AUTO && programmed);
}

// Whether the defaults of the word at `address` are written.
bool defaultsAt(uint64_t address) {
  if (chip_is_config_addr(address))
    return defaultsWritten(asm_config.defaultConfigs, asm_config.configProgrammed);
  if (chip_is_idloc_addr(address))
    return defaultsWritten(asm_config.defaultIdlocs, asm_config.idlocProgrammed);
  return false;
}

void settingComments(cfg_register *reg) {
  vector *settings = cfg_register_settings(reg);
  for (uint32_t i = 0; i < vec_size(settings); ++i) {
    cfg_setting *s = static_cast<cfg_setting *>(vec_elementAt(settings, i));
    const char *name = cfg_get_setting_name(s);
    add_comment(cache_printf(";\t%s", s->description ? s->description : ""));
    // s->how tells which member of s->cur may be read; an unprogrammed setting uses neither, and
    // its value is cut out of the register's word.
    switch (s->how) {
      case CFG_BYNAME:
        add_comment(cache_printf(";\t%s = %s, %s", name, cfg_get_value_name(s->cur.value),
                                 s->cur.value->description ? s->cur.value->description : ""));
        break;
      case CFG_LITERAL:
        add_comment(cache_printf(";\t%s = 0x%lX, user specified literal", name,
                                 static_cast<unsigned long>(s->cur.literal)));
        break;
      default:
        add_comment(
            cache_printf(";\t%s = 0x%lX, unprogrammed default", name,
                         static_cast<unsigned long>(cfg_field_value(s, reg->value & s->mask))));
        break;
    }
  }
}

// The comments and the word of the register at one address of a unit that
// is written.
void writeRegister(cfg_register *reg, uint64_t address, bool defaults) {
  const char *name = cfg_get_register_name(reg);
  bool named = name && *name;
  add_comment(cache_printf(";Config register %s%s@ 0x%lX", named ? name : "", named ? " " : "",
                           static_cast<unsigned long>(address)));
  switch (reg->state) {
    case STATE_LITERAL:
      add_comment(";\tusing specified literal value");
      break;
    case STATE_BY_SETTINGS:
      settingComments(reg);
      break;
    default:
      if (vec_size(reg->settings) != 0)
        alert_msg(msg::missing_configuration_setting_for_config_word,
                  static_cast<unsigned>(address));
      // Without defaults, this register is visited only because another one in its unit was
      // programmed. It is then left out unless pad_punits asks for complete units.
      if (!defaults && !asm_config.padUnits) {
        add_comment(";\tunspecified, skipping");
        return;
      }
      add_comment(";\tunspecified, using default values");
      settingComments(reg);
      break;
  }
  // The value goes out unmasked; the mask and the apply_mask option travel with it to the hook.
  if (asm_target.cfgEmitWord)
    asm_target.cfgEmitWord(address, reg->mask, reg->value, asm_config.applyMask);
}

}  // namespace

void cfg_make_psects() {
  if (!cfg_is_ready()) return;
  cfg_sort_registers();
  cfg_first_register();
  std::set<const cfg_register *> handled;
  for (cfg_register *reg = cfg_next_register(); reg; reg = cfg_next_register()) {
    if (handled.count(reg)) continue;
    // The hook may set a new layout through cfg_set_unit_layout, so the unit's alignment, count
    // and step are read only after it.
    if (asm_target.cfgBeginUnit) asm_target.cfgBeginUnit(reg);
    uint64_t align = asm_config.unitAlign;
    // Rounds down to the unit's start: with alignment 8, address 0x1C gives 0x18, and four
    // registers with step 2 cover 0x18 to 0x1E.
    uint64_t first = reg->address - reg->address % align;
    // The unit is written when a CONFIG item programmed any of its registers.
    bool programmed = false;
    // The whole unit is searched before anything is written, since a later register can be the one
    // that makes the earlier ones due.
    for (uint32_t i = 0; i < asm_config.unitRegisters; ++i) {
      cfg_register *at = cfg_find_register(first + uint64_t{i} * asm_config.unitDelta);
      if (at && asm_config.programmed.count(at)) programmed = true;
    }
    for (uint32_t i = 0; i < asm_config.unitRegisters; ++i) {
      uint64_t address = first + uint64_t{i} * asm_config.unitDelta;
      bool defaults = defaultsAt(address);
      if (!programmed && !defaults) continue;
      cfg_register *at = cfg_find_register(address);
      if (!at) {
        if (asm_config.padUnits) {
          add_comment("; Padding undefined space");
          if (asm_target.cfgPad) asm_target.cfgPad(address);
        }
        continue;
      }
      writeRegister(at, address, defaults);
      // Keeps the outer loop from writing this register again when it reaches it as the start of
      // its own pass.
      handled.insert(at);
    }
  }
}
