#include "kor18_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "alert.h"
#include "asmconfig.h"
#include "asmparse.h"
#include "asmstate.h"
#include "cfgdata.h"
#include "chip.h"
#include "chipinfo.h"
#include "cmode.h"
#include "html.h"
#include "kor18_abstract.h"
#include "kor18_emit.h"
#include "kor18_errata.h"
#include "kor18_grammar.h"
#include "kor18_listing.h"
#include "kor18_nodes.h"
#include "kor18_optim.h"
#include "kor18_sfr.h"
#include "kor18_text.h"
#include "kor18_tokens.h"
#include "listing.h"
#include "msgids.h"
#include "nodes.h"
#include "objout.h"
#include "osdep.h"
#include "registry.h"
#include "sigclean.h"
#include "srcinput.h"
#include "stringcache.h"
#include "symtab.h"
#include "zvdebug.h"

namespace {

void noRelocatableListing(const char *name, int err) {
  alert_msg(msg::can_t_create_relocatable_list_file, name);
  asm_systemError(name, err);
}

// Opens the listing ("w") and its relocatable listing ("wb").  A listing
// that cannot be created is an error and neither is written; a relocatable
// listing that cannot be created is an error and only the listing is
// written.  The run then ends with status 1.
FILE *openListing(FILE *&rlf) {
  const char *name = asm_listingName();
  FILE *listing = fopen(name, "w");
  if (!listing) {
    alert_msg(msg::can_t_create_list_file, name);
    asm_systemError(name, errno);
    return nullptr;
  }
  rlf = asm_openRelocatableListing(noRelocatableListing);
  kor18_listBegin();
  return listing;
}

void listProgram() { kor18_writeListing(asm_run.versionText); }

// The -A output: the unit as assembly text, instead of an object file.
void writeText() {
  const char *name = asm_run.outputName;
  FILE *out = asm_openOutput(name, "w");
  if (!out) {
    // The text is left out; the run fails.
    alert_msg(msg::can_t_create_assembler_file, name);
    asm_systemError(name, errno);
    return;
  }
  kor18_writeText(out);
  asm_closeOutput(out);
}

void buildWorkLists() {
  asm_run.codePsects.clear();
  for (AsmSymbol *s : asm_symtab.psects)
    if (kor18_isCodePsect(s)) asm_run.codePsects.push_back(s);
}

void writeObject(const chip_info *chip) {
  const char *name = asm_run.outputName;
  FILE *out = asm_openOutput(name, "wb");
  if (!out) {
    // The object is left out; the run fails.
    alert_msg(msg::can_t_create_object_file, name);
    asm_systemError(name, errno);
    return;
  }
  // The writer closes the stream.
  kor18_writeObject(out, chip && chip->c_name ? chip->c_name : "none");
  asm_closeOutput(nullptr);
}

}  // namespace

bool kor18_isCodePsect(const AsmSymbol *psect) {
  const char *name = psect->s_name;
  if (psect->s_flags & SYM_NOTE) return false;
  if (strncmp(name, "swtext", 6) == 0) return false;
  return strncmp(name, "intcode", 7) == 0 || strstr(name, "text") != nullptr;
}

namespace {

bool operatorKind(uint8_t kind) {
  return (kind >= EXPR_ADD && kind <= EXPR_XOR) || kind == EXPR_MOD || kind == EXPR_ASHR;
}

// Wraps every symbol reference reached through the arithmetic operators in
// low; answers whether it wrapped one.
bool wrapLow(AsmExpr &e) {
  if (e.v_rtype == EXPR_SYMBOL) {
    expr_unary(EXPR_UOP_LOW, e);
    return true;
  }
  if (!operatorKind(e.v_rtype)) return false;
  bool left = e.v_left && wrapLow(*e.v_left);
  bool right = e.v_right && wrapLow(*e.v_right);
  return left || right;
}

}  // namespace

void kor18_addSelectionOperators() {
  for (AsmSymbol *psect : asm_run.codePsects) {
    AsmNodeList &list = psect->s_psect->p_list;
    for (AsmNode *n = node_first(list); !node_isEnd(n); n = n->next) {
      if (!n->op_lineComment || strncmp(n->op_lineComment, ";#", 2) != 0) continue;
      if (n->op_type == K18_MOVLB && n->op_expr1.v_rtype == EXPR_SYMBOL) {
        expr_unary(EXPR_UOP_HIGH, n->op_expr1);
        n->op_lineComment = ";# assembler added high";
      } else if (kor18_isFileRegisterOp(n->op_type) && n->op_access == K18_ACCESS_BANKED) {
        if (wrapLow(n->op_expr1)) n->op_lineComment = ";# assembler added low";
      }
    }
  }
}

void askor18_assemble() {
  asm_refuseInputs();
  // The cross-reference file.
  if (asm_settings.crossReference) asm_openCrossReference();

  // Parsing, then the configuration words.
  asm_parseUnit();
  if (asm_settings.extendedSet) asm_settings.optimise = false;

  // Work lists; the selection operators of the older tool suites; errata.
  buildWorkLists();
  if (cmode_is(CMODE_ORLO | CMODE_ORLOE | CMODE_ASMORA)) kor18_addSelectionOperators();
  if (asm_settings.optimise) kor18_optimise();
  if (kor18_emit.errata & K18_ERRATA_NOPS) errata_pass(asm_run.codePsects, asm_run.outputName);

  // Outputs.
  if (asm_settings.textOutput) {
    writeText();
  } else {
    kor18_prepareOutput();
    if (asm_settings.pageLength >= 1 && asm_settings.pageLength <= 15) asm_settings.pageLength = 66;
    FILE *listing = nullptr;
    FILE *rlf = nullptr;
    if (asm_settings.listingRequested) {
      if (asm_settings.pageWidth == 0) asm_settings.pageWidth = 132;
      listing = openListing(rlf);
    }
    writeObject(asm_settings.chip);
    if (listing) asm_writeListing(listing, rlf, listProgram, "Vendrel KOR18");
  }
  asm_closeCrossReference();
}

namespace {

void optErrata(const char *value, const char *) {
  kor18_emit.errata = strtoull(value, nullptr, 10);
}

void optXinst(const char *, const char *) { asm_settings.extendedSet = true; }

const AsmLongOption kLongOptions[] = {
    {"edf=", asm_optEdf},        {"disl=", asm_optDisableMessages},
    {"emax=", asm_optEmax},      {"msgdisable=", asm_optDisableMessages},
    {"ver", asm_optVer},         {"opt=", asm_optOpt},
    {"errata=", optErrata},      {"cmode=", asm_optCmode},
    {"udf=", asm_optUdf},        {"lib", asm_optLib},
    {"maxikor", asm_optMaxikor}, {"zvdebug=", asm_optZvdebug},
    {"xinst", optXinst},         {"cfgdata=", asm_optCfgdata},
};

const AsmNoOption kNoOptions[] = {
    {"-no_pa", 6, &asm_run.noPa},
    {"-no_inline", 10, &asm_run.noInline},
    {"-no_trans", 9, &asm_settings.noTransform},
};

// -R is accepted and has no effect.
bool letterOption(const char *arg) { return arg[1] == 'R' || arg[1] == 'r'; }

// An option whose letter is no option of the assembler names the chip,
// when none was named yet.
void chipFromOption(const char *arg) {
  const char *text = arg + 1;
  if (!asm_settings.chipName && *text) asm_settings.chipName = cache_upper(text);
}

void setTarget() {
  kor18_setTarget();
  kor18_setEmitHooks();
  kor18_setPaTarget();
}

void chipLoaded(chip_info *chip) { sfr_init(chip); }

const AsmProgram kProgram = {
    .promptName = "ASKOR18",
    .errorFormat = "%f: %l: (%n) %s (error)",
    .warningFormat = "%f: %l: (%n) %s (warning)",
    .messageFormat = "%f: %l: %s",
    .commandFileFatal = false,
    .zeroPageLengthOk = true,
    .longOptions = kLongOptions,
    .noOptions = kNoOptions,
    .letterOption = letterOption,
    .unknownLetter = chipFromOption,
    .setTarget = setTarget,
    .chipLoaded = chipLoaded,
    .assemble = askor18_assemble,
};

}  // namespace

int askor18_main(int argc, char **argv) { return asm_main(argc, argv, kProgram); }
