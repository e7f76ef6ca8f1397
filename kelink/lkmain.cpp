// lkmain: start-up, the passes and the dispatch table of the linker.
#include "lkmain.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "html.h"
#include "lkcallgraph.h"
#include "lklibrary.h"
#include "lklisting.h"
#include "lkmap.h"
#include "lkoptions.h"
#include "lkoutput.h"
#include "lkplace.h"
#include "lkpsect.h"
#include "lkranges.h"
#include "lkreader.h"
#include "lkreloc.h"
#include "lksymout.h"
#include "lksymtab.h"
#include "msgids.h"
#include "osdep.h"
#include "sigclean.h"
#include "tmf.h"
#include "zvdebug.h"

namespace {

// One row of the dispatch table: the handler of each pass; null where the
// pass does nothing with the record (its body has been read already).
struct DispatchRow {
  // Repeats the row's own position so that rowsInOrder can check the table while compiling;
  // link_handler indexes kDispatch directly and doesn't read this field.
  unsigned row;
  LinkHandler pass0, pass1, pass2;
};

// The LR_TEXT and LR_RELOC rows are empty in every pass because the listing fix-up reads those
// records itself from the relocatable listing. COND_EXPR must run in all three passes.
constexpr DispatchRow kDispatch[] = {
    {.row = LINK_ROW_START, .pass0 = nullptr, .pass1 = nullptr, .pass2 = module_locals_pass2},
    {.row = OBJ_TEXT, .pass0 = nullptr, .pass1 = text_pass1, .pass2 = text_pass2},
    {.row = OBJ_PSECT, .pass0 = psect_record, .pass1 = nullptr, .pass2 = nullptr},
    {.row = OBJ_RELOC, .pass0 = nullptr, .pass1 = reloc_pass1, .pass2 = reloc_pass2},
    {.row = OBJ_SYM, .pass0 = sym_pass0, .pass1 = sym_pass1, .pass2 = sym_pass2},
    {.row = OBJ_START, .pass0 = nullptr, .pass1 = nullptr, .pass2 = start_record},
    {.row = OBJ_END, .pass0 = nullptr, .pass1 = end_pass1, .pass2 = end_pass2},
    {.row = OBJ_IDENT, .pass0 = ident_record, .pass1 = nullptr, .pass2 = nullptr},
    {.row = OBJ_XPSECT, .pass0 = xpsect_record, .pass1 = nullptr, .pass2 = nullptr},
    {.row = OBJ_SEGMENT, .pass0 = nullptr, .pass1 = nullptr, .pass2 = nullptr},
    {.row = OBJ_XSYM, .pass0 = nullptr, .pass1 = nullptr, .pass2 = nullptr},
    {.row = OBJ_SIGNAT, .pass0 = signat_record, .pass1 = nullptr, .pass2 = nullptr},
    {.row = OBJ_FNINFO, .pass0 = fninfo_record, .pass1 = nullptr, .pass2 = nullptr},
    {.row = OBJ_FNCONF, .pass0 = fnconf_record, .pass1 = nullptr, .pass2 = nullptr},
    {.row = OBJ_SEGSTART, .pass0 = nullptr, .pass1 = nullptr, .pass2 = segstart_record},
    {.row = OBJ_PSECTLIM, .pass0 = psectlim_record, .pass1 = nullptr, .pass2 = nullptr},
    {.row = OBJ_LISTRELOC, .pass0 = nullptr, .pass1 = nullptr, .pass2 = listreloc_record},
    {.row = OBJ_LR_TEXT, .pass0 = nullptr, .pass1 = nullptr, .pass2 = nullptr},
    {.row = OBJ_LR_RELOC, .pass0 = nullptr, .pass1 = nullptr, .pass2 = nullptr},
    {.row = OBJ_COND_EXPR,
     .pass0 = cond_expr_record,
     .pass1 = cond_expr_record,
     .pass2 = cond_expr_record},
    {.row = OBJ_DABS, .pass0 = dabs_pass0, .pass1 = dabs_pass1, .pass2 = nullptr},
    {.row = OBJ_SPACEBASE, .pass0 = spacebase_record, .pass1 = nullptr, .pass2 = nullptr},
    {.row = OBJ_FNALIGN, .pass0 = fnalign_record, .pass1 = nullptr, .pass2 = nullptr},
    {.row = OBJ_PSECTBOUND, .pass0 = psectbound_record, .pass1 = nullptr, .pass2 = nullptr},
    {.row = LINK_ROW_END_OF_PASS, .pass0 = nullptr, .pass1 = link_allocate, .pass2 = write_map},
};
// Two swapped rows, or a row inserted in the middle, give false at the first position whose number
// doesn't match, and the build stops.
constexpr bool rowsInOrder() {
  for (unsigned i = 0; i < sizeof kDispatch / sizeof kDispatch[0]; ++i)
    if (kDispatch[i].row != i) return false;
  // The loop can't notice rows missing at the end, so the count is compared as well: link_handler
  // accepts every row below LINK_ROWS and would read past a shorter table.
  return sizeof kDispatch / sizeof kDispatch[0] == LINK_ROWS;
}
static_assert(rowsInOrder(), "one row per record type, in the order of the types");

// A buffer handed to setvbuf must live as long as its stream, hence static storage. One is enough
// because readInput closes each input before the next is opened.
char inputBuffer[28672];

// The exit routine: the message system calls it after a fatal message and
// the error limit; the end of the run calls it with the exit status.
void cleanup(int status) {
  // The flag is set before the first close, so a second call, for instance from a fatal message
  // raised while an output is being closed, returns at once.
  static bool done = false;
  if (done) return;
  done = true;
  // Still open only when the run ends inside readInput; after complete passes readInput has
  // already closed it and cleared the pointer.
  if (lk_in.in) {
    fclose(lk_in.in);
    lk_in.in = nullptr;
  }
  symout_close();
  out_close(status != 0);
  fflush(stdout);
  zvdebug_finish();
}

// Whether two names denote the same file.
bool sameFile(const std::string &a, const std::string &b) {
  return a == b || osdep_sameFile(a.c_str(), b.c_str());
}

// Whether a file the link writes is one it reads: the objects and libraries
// or the -V address map.
bool writesAnInput(const std::string &input) {
  // The output is compared in every link, the other files only when their option is on. A default
  // output name must therefore be in place before this is called.
  if (sameFile(input, lk_opt.output) || (lk_opt.tmf && sameFile(input, lk_opt.tmfFile)))
    return true;
  // A map without a file name goes to standard output, so there is nothing to compare.
  if (lk_opt.map && !lk_opt.mapFile.empty() && sameFile(input, lk_opt.mapFile)) return true;
  return lk_opt.symForm != SYMFILE_NONE && sameFile(input, lk_opt.symFile);
}

// The map header: the product line and the command line, wrapped before
// the page width.
void mapHeader(int argc, char **argv) {
  printf("Vendrel Tavlo %s",
         lk_opt.product.empty() ? "C Compiler " : (lk_opt.product + " ").c_str());
  if (!lk_opt.release.empty()) printf("%s", lk_opt.release.c_str());
  if (!lk_opt.parenthesised.empty()) printf(" (%s)", lk_opt.parenthesised.c_str());
  printf("\nLinker command line:\n");
  int column = 0;
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "-B", 2) == 0) continue;
    int length = static_cast<int>(strlen(argv[i]));
    // Breaks only when the line already holds an argument beyond the two-column indent, so an
    // overlong argument is printed whole. With a page width of 80 the limit is 76: at column 60 a
    // 15-character argument wraps (60 + 16), a 14-character one stays.
    if (column > 2 && column + length + 1 >= lk_opt.pageWidth - 4) {
      printf("\\\n  ");
      column = 2;
    }
    printf("%s ", argv[i]);
    column += length + 1;
  }
  printf("\n");
}

// Runs once per input and pass, opening the file afresh each time so that every pass starts at its
// first byte.
void readInput(uint16_t index) {
  LinkInput &input = lk_in.inputs[index];
  lk_in.in = fopen(input.name.c_str(), "rb");
  if (!lk_in.in)
    alert_fatal(msg::can_t_open_file_141, input.kind == INPUT_LIBRARY ? "library" : "object",
                input.name.c_str());
  // Must come before the first read from the stream, as the C library requires.
  setvbuf(lk_in.in, inputBuffer, _IOFBF, sizeof inputBuffer);
  reader_beginFile(index, input.name);
  if (input.kind != INPUT_LIBRARY) {
    // True only in pass 0. Later passes find the same LinkModule again, so what an earlier pass
    // stored in it is kept.
    if (input.modules.empty()) {
      auto m = std::make_unique<LinkModule>();
      m->name = input.name;
      m->file = index;
      input.modules.push_back(std::move(m));
    }
    // A borrowed pointer: input.modules owns the module.
    lk_in.module = input.modules[0].get();
    link_file(input.kind == INPUT_SYMBOLS);
  } else {
    library_read(index);
  }
  fclose(lk_in.in);
  lk_in.in = nullptr;
  reader_endFile();
}

}  // namespace

// A row or pass out of range gives null, which callers treat as nothing to do, so link_file passes
// over a record type beyond the table.
LinkHandler link_handler(unsigned row, int pass) {
  if (row >= LINK_ROWS || pass < 0 || pass >= static_cast<int>(LINK_PASSES)) return nullptr;
  const DispatchRow &r = kDispatch[row];
  return pass == 0 ? r.pass0 : pass == 1 ? r.pass1 : r.pass2;
}

// For a symbols-only input the start row and the TEXT, RELOC and XPSECT handlers are left out; its
// other records, such as PSECT, SYM and END, are still dispatched.
void link_file(bool symbolsOnly) {
  int pass = lk_in.pass;
  if (!symbolsOnly)
    if (LinkHandler h = link_handler(LINK_ROW_START, pass)) h();
  for (;;) {
    RecordStatus status = reader_next();
    if (status == RECORD_STOP) {
      // An input cut short ends here: its contributions are closed as at
      // END, so that the next input's pieces start after them.
      if (LinkHandler h = link_handler(OBJ_END, pass)) h();
      break;
    }
    uint8_t type = lk_in.rec.type;
    // A record that is not RECORD_OK is dropped and reading goes on. While lk_in.skipping is set,
    // END alone still reaches its handler.
    if (status == RECORD_OK && (type == OBJ_END || !lk_in.skipping)) {
      bool ignored = symbolsOnly && (type == OBJ_TEXT || type == OBJ_RELOC || type == OBJ_XPSECT);
      if (!ignored)
        if (LinkHandler h = link_handler(type, pass)) h();
    }
    // Stops at END, not at the end of the file: in a library the next module's body follows.
    if (type == OBJ_END) break;
  }
}

// Call in command-line order: the position in the table is the file number used by modules, and a
// library selects by what the inputs before it left undefined.
void link_addInput(const std::string &name) {
  LinkInput input;
  input.name = name;
  input.kind = reader_inputKind(name);
  lk_in.inputs.push_back(std::move(input));
}

void link_createAbsolutePsect() {
  // Overlaid, so the map gives every module's piece of it offset 0 instead of placing it after the
  // pieces before.
  lk_sym.absPsect =
      sym_enter("", uint32_t{SY_ISPSECT} | OBJ_PSECT_ABS | OBJ_PSECT_OVRLD | SY_GLOBAL);
}

void link_passes() {
  map_tmfBegin();
  for (int pass = 0; pass < static_cast<int>(LINK_PASSES); ++pass) {
    lk_in.pass = pass;
    for (uint16_t i = 0; i < lk_in.inputs.size(); ++i) readInput(i);
    // Clears the last input's record so that the end-of-pass handler doesn't see it as current.
    lk_in.rec = ObjRecord{};
    if (LinkHandler h = link_handler(LINK_ROW_END_OF_PASS, pass)) h();
  }
  map_tmfFinish();
}

// Replacing lk_in doesn't close a stream it still holds, so call this only between runs.
void link_reset() {
  lk_opt = LinkOptions{};
  lk_in = LinkReader{};
  sym_init();
  lk_ps = LinkPsects{};
  lk_ranges = LinkRanges{};
  lk_place = LinkPlace{};
  lk_out = LinkOutput{};
  lk_symout = LinkSymout{};
  lk_reloc = LinkReloc{};
  lk_cg = LinkCallGraph{};
  lk_map = LinkMap{};
  tmf_term();
}

int link_main(int argc, char **argv) {
  alert_setComponent("linker");
  // Installed before the options are parsed, since a fatal message there already needs the exit
  // routine.
  alert_setCleanup(cleanup);
  osdep_catchSignals(1, nullptr);
  osdep_mainArgs(&argc, &argv, "kelink");
  sym_init();
  alert_setMaxErrors(30);
  alert_setPreHook(reader_positionHook);

  int first = opt_parse(argc, argv);
  if (zvdebug_flags) zvdebug_logArgv(argc, argv);
  bool illegalImage = lk_opt.image && (lk_opt.relocatable || lk_opt.keepRelocs);
  if (first >= argc) {
    // Tested before the usage message, so that conflicting options are reported even when no file
    // is named.
    if (illegalImage) alert_fatal(msg::option_cbaseaddr_is_illegal_with_options);
    alert_fatal(msg::usage_kelink_options_files_obj_files);
  }
  if (illegalImage) alert_fatal(msg::option_cbaseaddr_is_illegal_with_options);
  if (!lk_opt.udfFile.empty()) {
    HTML_begin(lk_opt.udfFile.c_str(), "Linker information for ", lk_opt.udfFile.c_str(),
               "udf_styles.css");
    HTML_useTOC(3);
    HTML_anchor("LINK");
    HTML_commandLine(argv, argc, "Linker");
  }
  // Has to precede the input checks below, which compare every input with lk_opt.output.
  if (!lk_opt.outputGiven) lk_opt.output = lk_opt.image ? "l.bin" : "l.obj";

  // The inputs are known before any output is created, so that an output
  // named like an input never truncates it.
  if (!lk_opt.avmapFile.empty() && writesAnInput(lk_opt.avmapFile))
    alert_fatal(msg::output_file_can_t_be_also);
  for (int i = first; i < argc; ++i) {
    if (writesAnInput(argv[i])) alert_fatal(msg::output_file_can_t_be_also);
    link_addInput(argv[i]);
  }

  // Redirecting stdout sends every later printf of the map to the file. It truncates that file, so
  // it must follow the input checks and come before mapHeader.
  if (lk_opt.map && !lk_opt.mapFile.empty() && !freopen(lk_opt.mapFile.c_str(), "w", stdout))
    alert_fatal(msg::can_t_create_file_378, "map", lk_opt.mapFile.c_str());
  out_open(lk_opt.output);
  if (lk_opt.symForm != SYMFILE_NONE) symout_open(lk_opt.symFile);
  if (lk_opt.map) mapHeader(argc, argv);
  link_createAbsolutePsect();

  link_passes();

  if (!lk_opt.udfFile.empty()) HTML_end();
  int status = alert_errorsOccurred() ? 1 : 0;
  // Receives the status so that out_close learns whether the link failed.
  cleanup(status);
  return status;
}
