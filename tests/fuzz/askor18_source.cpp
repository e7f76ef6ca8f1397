// Fuzz target of the KOR18 assembler: any input is assembled as the one
// source file of a unit for the 18F2A64 (with its configuration data), from
// parsing through sizing and encoding to the object file, which goes to
// /dev/null.
#include "alert.h"
#include "asmconfig.h"
#include "asmstate.h"
#include "cfgdata.h"
#include "chipinfo.h"
#include "fuzz_input.h"
#include "kor18_emit.h"
#include "kor18_errata.h"
#include "kor18_grammar.h"
#include "kor18_program.h"
#include "kor18_sfr.h"
#include "srcinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static chip_info *chip =
      chipinfo_load_chip(ZV_STAGE_VERSION_DIR "/kor/dat/korc-18.ini", "18F2A64");
  const char *input = fuzz_writeInput(data, size, ".as");
  if (!input) return 0;

  alert_reset();
  alert_setFunc([](const char *) {});
  alert_setMaxErrors(1 << 30);
  alert_setPreHook(asm_setMessagePosition);
  asm_resetModules();
  kor18_emit = {};
  kor18_errata = {};
  kor18_sfrs = {};
  asm_run = {};
  kor18_setTarget();
  kor18_setEmitHooks();
  asm_settings.chipName = "18F2A64";
  asm_settings.chip = chip;
  sfr_init(chip);
  // Every pass the options switch on: the errata workaround, the short
  // forms of -O.
  kor18_emit.errata = 0x4001;
  asm_settings.optimise = size % 2 == 1;
  cfg_init(ZV_STAGE_VERSION_DIR "/kor/dat/cfgdata/18f2a64.cfgdata");
  asm_run.inputs = {input};
  asm_run.outputName = "/dev/null";
  askor18_assemble();
  return 0;
}
