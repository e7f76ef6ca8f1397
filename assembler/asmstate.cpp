#include "asmstate.h"

#include "alert.h"
#include "chipinfo.h"
#include "msgids.h"

AsmSettings asm_settings;
AsmInputState asm_input;
AsmTarget asm_target;

bool chip_has_arch(uint32_t bits) {
  if (!asm_settings.chip) {
    alert_msgOnce(msg::processor_type_not_defined);
    return false;
  }
  return chip_isArch(asm_settings.chip, bits);
}
