/*
 * Holds the shared settings, reader position and target record, and puts the core's state back to
 * its start-up values. The chip queries all fetch the chip through selectedChip, so a missing chip
 * is reported in one place and the caller still gets a neutral answer to go on with.
 */
#include "asmstate.h"

#include "alert.h"
#include "asmconfig.h"
#include "asmexpr.h"
#include "asmlex.h"
#include "asmparse.h"
#include "asmtext.h"
#include "inlining.h"
#include "keywords.h"
#include "macros.h"
#include "nodes.h"
#include "objout.h"
#include "procabs.h"
#include "srcinput.h"
#include "symtab.h"
#include "chip.h"
#include "chipinfo.h"
#include "msgids.h"

AsmSettings asm_settings;
AsmInputState asm_input;
AsmTarget asm_target;

// Each assignment installs a default-constructed object, so asm_target and the settings must be
// filled again before the next parse. Plain pointers such as xrefFile are only dropped, not
// closed.
void asm_resetModules() {
  src_reset();
  asm_settings = {};
  asm_input = {};
  asm_target = {};
  asm_symtab = {};
  asm_nodes = {};
  asm_exprs = {};
  asm_obj = {};
  asm_macros = {};
  asm_parse = {};
  asm_lexer = {};
  asm_keywords = {};
  asm_config = {};
  asm_text = {};
  asm_pa = {};
  asm_inline = {};
}

// The selected chip, or NULL after message 814 (once per position).
static const chip_info *selectedChip() {
  if (!asm_settings.chip) alert_msgOnce(msg::processor_type_not_defined);
  return asm_settings.chip;
}

// Addresses of the device model are 32 bits wide: a wider value lies in no
// range.
static bool address32(uint64_t address) { return address <= UINT32_MAX; }

bool chip_has_arch(uint32_t bits) {
  const chip_info *ci = selectedChip();
  return ci && chip_isArch(ci, bits);
}

uint32_t chip_arch_bits() {
  const chip_info *ci = selectedChip();
  // A chip without an architecture record answers 0 too, but with no message.
  return ci && ci->c_arch ? ci->c_arch->a_mask : 0;
}

const char *chip_name_or_none() {
  const chip_info *ci = selectedChip();
  return ci && ci->c_name ? ci->c_name : "none";
}

bool chip_is_idloc_addr(uint64_t address) {
  const chip_info *ci = selectedChip();
  // The width test must come before the cast: 0x100000010 would be cut to 0x10 and could then
  // match a range.
  return ci && address32(address) && chip_inUserID(ci, static_cast<uint32_t>(address));
}

bool chip_is_config_addr(uint64_t address) {
  const chip_info *ci = selectedChip();
  return ci && address32(address) && chip_inConfigMem(ci, static_cast<uint32_t>(address));
}

bool chip_in_sfr_common(uint64_t address) {
  const chip_info *ci = selectedChip();
  return ci && address32(address) && chip_inSfrCommon(ci, static_cast<uint32_t>(address));
}

bool chip_in_access_bank(uint64_t address) {
  const chip_info *ci = selectedChip();
  return ci && address32(address) && chip_inAccessBank(ci, static_cast<uint32_t>(address));
}
