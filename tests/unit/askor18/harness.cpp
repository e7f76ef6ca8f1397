/*
 * Runs the assembler inside the test process and turns its messages and object file into an
 * AsmResult. Each run first clears the assembler's global state, then sets target, chip and
 * options, and only then calls the passes. That state is shared by all runs, so psect() looks at
 * the symbol table the latest run left behind.
 */
#include "harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "alert.h"
#include "asmconfig.h"
#include "asmlex.h"
#include "asmparse.h"
#include "asmstate.h"
#include "cfgdata.h"
#include "chipinfo.h"
#include "cmode.h"
#include "keywords.h"
#include "kor18_emit.h"
#include "kor18_errata.h"
#include "kor18_grammar.h"
#include "kor18_program.h"
#include "kor18_sfr.h"
#include "macros.h"
#include "nodes.h"
#include "objout.h"
#include "srcinput.h"
#include "stringcache.h"
#include "symtab.h"

chip_info *staged_chip(const std::string &name) {
  return asmobject_chip(ZV_STAGE_VERSION_DIR "/kor/dat/korc-18.ini", name);
}

namespace {

void resetAssembler() {
  alert_reset();
  asm_resetModules();
  kor18_emit = {};
  kor18_errata = {};
  kor18_sfrs = {};
  asm_run = {};
}

}  // namespace

// mkstemps rewrites the six X's in place, so it gets a writable, null-terminated copy and the
// suffix length to skip (4 for ".obj"). The path is recorded in `files` for TearDown to delete.
std::string Askor18Test::file(const std::string &text, const char *suffix) {
  std::string path = std::string("/tmp/zvaskor18XXXXXX") + suffix;
  std::vector<char> buf(path.begin(), path.end());
  buf.push_back(0);
  int fd = mkstemps(buf.data(), static_cast<int>(strlen(suffix)));
  EXPECT_GE(fd, 0);
  FILE *f = fdopen(fd, "w");
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  files.push_back(buf.data());
  return buf.data();
}

// Puts back mode "mvn", since a test may have run with another such as "orlo".
void Askor18Test::TearDown() {
  src_reset();
  cmode_set("mvn");
  for (const std::string &p : files) unlink(p.c_str());
}

AsmSymbol *Askor18Test::psect(const char *name) {
  for (AsmSymbol *s : asm_symtab.psects)
    if (strcmp(s->s_name, name) == 0) return s;
  return nullptr;
}

AsmResult Askor18Test::assemble(const std::string &source, const AsmOptions &o) {
  resetAssembler();
  kor18_setTarget();
  kor18_setEmitHooks();
  cmode_set(o.cmode.c_str());
  asmobject_capture();
  alert_setWarningLevel(-9);
  alert_setPreHook(asm_setMessagePosition);
  asm_settings.chipName = cache_upper(o.chip.c_str());
  chip_info *chip = staged_chip(o.chip);
  asm_settings.chip = chip;
  sfr_init(chip);
  asm_settings.extendedSet = o.extendedSet;
  asm_settings.noTransform = o.noTransform;
  asm_settings.optimise = o.optimise;
  // Must follow resetAssembler(), which overwrites the whole of kor18_emit; a freePasses of 0
  // keeps the value from that reset.
  kor18_emit.errata = o.errata;
  if (o.freePasses) kor18_emit.freePasses = o.freePasses;
  std::string cfg = o.cfgdata.empty() ? std::string(ZV_STAGE_VERSION_DIR) + "/kor/dat/cfgdata/" +
                                            cache_lower(o.chip.c_str()) + ".cfgdata"
                                      : o.cfgdata;
  cfg_init(cfg.c_str());
  std::string input = file(source);
  // Created after the input, so files.back() names the object file of the latest run; the errata
  // count symbol test relies on this.
  std::string object = file("", ".obj");
  asm_run.inputs = {input};
  asm_run.outputName = cache_string(object.c_str());
  askor18_assemble();
  AsmResult r;
  r.status = alert_errorsOccurred() ? 1 : 0;
  r.messages = asmobject_endCapture();
  asmobject_read(object.c_str(), r);
  return r;
}
