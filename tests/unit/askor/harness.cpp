/*
 * Runs the assembler inside the test process. A run clears the global state, installs the target
 * and its hooks, copies the options into the global settings, writes the source to the scratch
 * directory, then collects status, messages and object contents. Symbols outlive the run, so tests
 * can inspect nodes and psects afterwards.
 */
#include "harness.h"

#include <cstring>
#include <map>

#include "alert.h"
#include "asmmain.h"
#include "asmstate.h"
#include "cfgdata.h"
#include "chipinfo.h"
#include "lists.h"
#include "midrange_emit.h"
#include "midrange_lang.h"
#include "midrange_program.h"
#include "midrange_target.h"
#include "srcinput.h"
#include "stringcache.h"
#include "symtab.h"

chip_info *staged_chip(const std::string &name, const std::string &file) {
  return asmobject_chip(file.empty() ? ZV_STAGE_VERSION_DIR "/kor/dat/korc.ini" : file, name);
}

namespace {

void resetAssembler() {
  alert_reset();
  asm_resetModules();
  midrange_emit = {};
  // Drops the program pointer of an earlier run, so a run without prog ranges does not inherit it.
  midrange_settings = {};
  midrange_program = {};
  asm_run = {};
}

}  // namespace

void AskorTest::TearDown() { src_reset(); }

AsmSymbol *AskorTest::psect(const char *name) {
  for (AsmSymbol *s : asm_symtab.psects)
    if (strcmp(s->s_name, name) == 0) return s;
  // Tests rely on null to show that a split made no further psect.
  return nullptr;
}

AsmResult AskorTest::assemble(const std::string &source, const AskorOptions &o) {
  resetAssembler();
  midrange_setTarget();
  midrange_setOperations();
  midrange_setEmitHooks();
  asmobject_capture();
  alert_setWarningLevel(-9);
  alert_setPreHook(asm_setMessagePosition);
  asm_settings.chipName = cache_upper(o.chip.c_str());
  asm_settings.chip = staged_chip(o.chip, o.chipFile);
  asm_settings.optimise = o.optimise;
  asm_settings.noTransform = o.noTransform;
  midrange_settings.noGotobits = o.noGotobits;
  midrange_settings.branchErrata = o.branchErrata;
  midrange_settings.infiniStack = o.infiniStack;
  midrange_settings.noSplit = o.noSplit;
  if (!o.prog.empty()) {
    // Static because the settings keep its address beyond this block; the old ranges are freed
    // before the assignment overwrites them.
    static mem_class program;
    free_ranges(program.cl_ranges);
    program = {};
    program.cl_unit = 3;
    parse_class_spec(&program, ("prog=" + o.prog).c_str());
    midrange_settings.program = &program;
  }
  // The file name is lower case: 16F84A gives 16f84a.cfgdata.
  std::string cfg = std::string(ZV_STAGE_VERSION_DIR) + "/kor/dat/cfgdata/" +
                    cache_lower(o.chip.c_str()) + ".cfgdata";
  if (fileExists(cfg))
    cfg_init(cfg.c_str());
  else
    cfg_disable_load();
  std::string input = dir.file("source.as");
  std::string object = dir.file("source.obj");
  writeFile(input, source);
  asm_run.inputs = {input};
  asm_run.outputName = cache_string(object.c_str());
  askor_assemble();
  AsmResult r;
  r.status = alert_errorsOccurred() ? 1 : 0;
  r.messages = asmobject_endCapture();
  // Read even after errors, since tests also check the words of failed runs.
  asmobject_read(object.c_str(), r);
  return r;
}
