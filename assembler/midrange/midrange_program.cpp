#include "midrange_program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "asmemit.h"
#include "asmmain.h"
#include "asmstate.h"
#include "asmtext.h"
#include "chipinfo.h"
#include "lists.h"
#include "listing.h"
#include "midrange_emit.h"
#include "midrange_lang.h"
#include "midrange_optim.h"
#include "midrange_split.h"
#include "midrange_target.h"
#include "midrange_text.h"
#include "msgids.h"
#include "nodes.h"
#include "objout.h"
#include "stringcache.h"
#include "symtab.h"

MidrangeProgramState midrange_program;

namespace {

// The code psects in creation order, and those of each mintvg group.
void buildWorkLists() {
  asm_run.codePsects.clear();
  midrange_program.groups.clear();
  for (AsmSymbol *s : asm_symtab.psects) {
    if ((s->s_flags & SYM_NOTE) || !is_code_psect(s)) continue;
    asm_run.codePsects.push_back(s);
    if (!(s->s_psect->p_optim & 0x100)) continue;
    uint32_t g = s->s_psect->p_group;
    if (midrange_program.groups.size() <= g) midrange_program.groups.resize(g + 1);
    midrange_program.groups[g].push_back(s);
  }
}

// The -A output: the unit as assembly text, instead of an object file.
void writeText() {
  const char *name = asm_run.outputName;
  FILE *out = asm_openOutput(name, "w");
  if (!out) alert_fatal(msg::can_t_create_file_378, "output", name);
  sort_symbols();
  asm_writeText(out, midrange_textTarget);
  asm_closeOutput(out);
}

void listProgram() {
  list_start(asm_list.out, asm_run.versionText);
  asm_listProgram(midrange_textTarget);
}

// The listing, with its relocatable listing when that can be made: every
// node's text with its address and code, the summary comments and the
// symbol table.
void writeListing(FILE *listing) {
  if (asm_settings.pageWidth == 0) asm_settings.pageWidth = 132;
  asm_writeListing(listing, asm_openRelocatableListing(), listProgram);
}

void writeObject() {
  const char *name = asm_run.outputName;
  FILE *out = asm_openOutput(name, "wb");
  if (!out) alert_fatal(msg::can_t_create_file_378, "output", name);
  const chip_info *chip = asm_settings.chip;
  // The writer closes the stream.
  asm_writeObject(out, chip && chip->c_name ? chip->c_name : "none", emit_psect, write_psect_size);
  asm_closeOutput(nullptr);
}

}  // namespace

void askor_assemble() {
  // Procedural abstraction needs the optimiser and a core with a stack
  // deep enough for its procedures.
  if (!asm_settings.optimise || chip_is_baseline()) asm_run.noPa = true;
  asm_refuseInputs();
  if (asm_settings.crossReference) asm_openCrossReference();
  asm_parseUnit();
  asm_objectName();

  FILE *listing = nullptr;
  if (asm_settings.listingRequested && !asm_settings.textOutput) {
    const char *name = asm_listingName();
    listing = fopen(name, "w");
    if (!listing) alert_msg(msg::can_t_create_file_461, "assembler list", name);
  }

  buildWorkLists();
  if (asm_settings.optimise) midrange_optimise();

  if (asm_settings.textOutput) {
    writeText();
  } else {
    for (AsmSymbol *s : asm_symtab.psects) asm_checkConditionals(s);
    page_split();
    if (listing) writeListing(listing);
    writeObject();
  }
  asm_closeCrossReference();
}

namespace {

void optProg(const char *, const char *arg) {
  mem_class *&prog = midrange_settings.program;
  if (!prog) {
    prog = static_cast<mem_class *>(calloc(1, sizeof(mem_class)));
    prog->cl_name = cache_string("program");
    prog->cl_unit = 3;
  }
  // The class text is the option's word and ranges: "prog=lo-hi,...".
  parse_class_spec(prog, arg + 2);
}

const AsmLongOption kLongOptions[] = {
    {"edf=", asm_optEdf},
    {"udf=", asm_optUdf},
    {"disl=", asm_optDisableMessages},
    {"msgdisable=", asm_optDisableMessages},
    {"emax=", asm_optEmax},
    {"ver", asm_optVer},
    {"chip=", asm_optChip},
    {"opt=", asm_optOpt},
    {"prog=", optProg},
    {"lib", asm_optLib},
    {"maxikor", asm_optMaxikor},
    {"zvdebug=", asm_optZvdebug},
    {"cmode=", asm_optCmode},
    {"cfgdata=", asm_optCfgdata},
};

const AsmNoOption kNoOptions[] = {
    {"-NO_MERGE", 9, &midrange_settings.noMerge},
    {"-no_bankop", 10, &midrange_settings.noBankop},
    {"-no_inline", 10, &asm_run.noInline},
    {"-no_pa", 6, &asm_run.noPa},
    {"-no_split", 9, &midrange_settings.noSplit},
    {"-no_gotobits", 12, &midrange_settings.noGotobits},
    {"-no_bra", 7, &midrange_settings.branchErrata},
    {"-no_trans", 9, &asm_settings.noTransform},
};

// The letters askor reads in its own way: -I (with -proba and -InfiniStack
// in exact case), -Q and -R.
bool letterOption(const char *arg) {
  switch (arg[1]) {
    case 'I':
    case 'i':
      if (strncmp(arg, "-InfiniStack", 12) == 0)
        midrange_settings.infiniStack = true;
      else if (strncmp(arg, "-proba", 6) == 0)
        midrange_settings.debuggerReserve = true;
      else
        asm_settings.listEverything = true;
      return true;
    case 'Q':
    case 'q':
      asm_settings.positionsOnly = true;
      return true;
    case 'R':
    case 'r':
      midrange_settings.romFloor = strtoull(arg + 2, nullptr, 16);
      return true;
    default:
      return false;
  }
}

void setTarget() {
  midrange_setTarget();
  midrange_setOperations();
  midrange_setEmitHooks();
}

const AsmProgram kProgram = {
    .promptName = "ASKOR",
    .errorFormat = nullptr,
    .warningFormat = nullptr,
    .messageFormat = nullptr,
    .commandFileFatal = true,
    .zeroPageLengthOk = false,
    .longOptions = kLongOptions,
    .noOptions = kNoOptions,
    .letterOption = letterOption,
    .unknownLetter = nullptr,
    .setTarget = setTarget,
    .chipLoaded = nullptr,
    .assemble = askor_assemble,
};

}  // namespace

int askor_main(int argc, char **argv) { return asm_main(argc, argv, kProgram); }
