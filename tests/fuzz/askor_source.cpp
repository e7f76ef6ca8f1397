// Fuzz target of the baseline and mid-range assembler: any input is
// assembled as the one source file of a unit, from parsing through sizing,
// page splitting and encoding to the object file, which goes to /dev/null.
// The input's length picks one of the five devices and the options of the
// two command lines of the driver.
#include <iterator>

#include "alert.h"
#include "asmmain.h"
#include "asmstate.h"
#include "cfgdata.h"
#include "chipinfo.h"
#include "fuzz_input.h"
#include "midrange_emit.h"
#include "midrange_lang.h"
#include "midrange_program.h"
#include "midrange_target.h"
#include "srcinput.h"

namespace {

struct FatalEnd {};
void endCase(int) { throw FatalEnd{}; }

struct Device {
  const char *name;
  const char *cfgdata;
  chip_info *chip = nullptr;  // loaded on first use, kept for the run
};
Device kDevices[] = {
    {"16F84A", ZV_STAGE_VERSION_DIR "/kor/dat/cfgdata/16f84a.cfgdata"},
    {"16F2A08", ZV_STAGE_VERSION_DIR "/kor/dat/cfgdata/16f2a08.cfgdata"},
    {"16F1E20", ZV_STAGE_VERSION_DIR "/kor/dat/cfgdata/16f1e20.cfgdata"},
    {"12F1B10", ZV_STAGE_VERSION_DIR "/kor/dat/cfgdata/12f1b10.cfgdata"},
    {"10F1B02", ZV_STAGE_VERSION_DIR "/kor/dat/cfgdata/10f1b02.cfgdata"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Device &device = kDevices[size % std::size(kDevices)];
  if (!device.chip)
    device.chip = chipinfo_load_chip(ZV_STAGE_VERSION_DIR "/kor/dat/korc.ini", device.name);
  const char *input = fuzz_writeInput(data, size, ".as");
  if (!input) return 0;

  alert_reset();
  alert_setFunc([](const char *) {});
  alert_setCleanup(endCase);
  alert_setMaxErrors(1 << 30);
  alert_setPreHook(asm_setMessagePosition);
  asm_resetModules();
  midrange_emit = {};
  midrange_settings = {};
  midrange_program = {};
  asm_run = {};
  midrange_setTarget();
  midrange_setOperations();
  midrange_setEmitHooks();
  asm_settings.chipName = device.name;
  asm_settings.chip = device.chip;
  // The compiler's line (-o, -InfiniStack) or a user source's (-no_trans
  // -no_gotobits).
  bool user = (size / std::size(kDevices)) % 2 == 1;
  asm_settings.optimise = !user;
  midrange_settings.infiniStack = !user;
  asm_settings.noTransform = user;
  midrange_settings.noGotobits = user;
  cfg_init(device.cfgdata);
  asm_run.inputs = {input};
  asm_run.outputName = "/dev/null";
  try {
    askor_assemble();
  } catch (const FatalEnd &) {}
  return 0;
}
