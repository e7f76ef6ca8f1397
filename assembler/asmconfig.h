// asmconfig: the configuration words and ID locations a CONFIG directive
// programs.
//
// Each CONFIG item (name = value name, or name = number) programs a
// register or a setting of the device's configuration data (cfgdata.h), or
// sets one of the assembler's own five configuration options.  Once the
// whole source is read, cfg_make_psects walks the registers by address in
// programmable units and asks the target (asm_target's cfg hooks) to place
// each word that is written, with comments that explain it.
#ifndef ZV_ASMCONFIG_H
#define ZV_ASMCONFIG_H

#include <cstdint>
#include <set>

struct cfg_register;

// Values of the off/auto/always options.
enum : uint8_t { CFG_DEFAULT_OFF = 0, CFG_DEFAULT_AUTO = 1, CFG_DEFAULT_ALWAYS = 2 };

struct AsmConfigState {
  // The assembler's options.
  bool ignoreCmsgs = true;
  bool applyMask = true;
  bool padUnits = false;
  uint8_t defaultIdlocs = CFG_DEFAULT_OFF;
  uint8_t defaultConfigs = CFG_DEFAULT_AUTO;
  // What CONFIG items programmed.
  bool configProgrammed = false;
  bool idlocProgrammed = false;
  std::set<const cfg_register *> programmed;  // registers CONFIG items of this assembly programmed
  // The programmable-unit layout the target sets per unit.
  uint32_t unitRegisters = 1;
  uint32_t unitDelta = 1;
  uint32_t unitAlign = 1;
};
extern AsmConfigState asm_config;

// One CONFIG item whose value is a name, and one whose value is a number.
void cfg_prog_with_name(const char *name, const char *valueName);
void cfg_prog_with_value(const char *name, int64_t number);

// The layout of the unit being started: registers per unit, address step
// between them, alignment of the unit's first address.
void cfg_set_unit_layout(uint32_t registers, uint32_t delta, uint32_t align);

// Places every configuration word and ID location that is written through
// the target's hooks.  Nothing without configuration data.
void cfg_make_psects();

#endif
