// run: the frame of a parser run: the arguments and options, the input,
// the output and the temporary files, the unit, the clean-up and the exit
// status.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "alert.h"
#include "attributes.h"
#include "cfgdata.h"
#include "cstd.h"
#include "exprparse.h"
#include "html.h"
#include "inlineasm.h"
#include "legacycfg.h"
#include "lexer.h"
#include "msgids.h"
#include "options.h"
#include "osdep.h"
#include "pcode.h"
#include "pragma.h"
#include "protos.h"
#include "registry.h"
#include "run.h"
#include "settings.h"
#include "sigclean.h"
#include "stringcache.h"
#include "symtab.h"
#include "tree.h"
#include "unit.h"
#include "zvdebug.h"

namespace {

bool stdin_open = true;
bool stdout_open = true;
char input_buffer[4096];
// The output file the run created (NULL for standard output as it is).
const char *output_path = nullptr;

// The exit routine: the message system calls it with 1 before it ends the
// run after a fatal message or the error limit, and the end of main calls
// it with the exit status.  A failed run leaves no output file behind.
void cleanup(int status) {
  static bool done = false;
  if (done) return;
  done = true;
  if (stdin_open) {
    std::fclose(stdin);
    stdin_open = false;
  }
  if (stdout_open) {
    std::fclose(stdout);
    stdout_open = false;
  }
  if (output_path) {
    if (status != 0) osdep_removeOutput(output_path);
    osdep_keepOnSignal(output_path);
  }
  pcode_close_temps();
  if (sym_xref_file) {
    std::fclose(sym_xref_file);
    sym_xref_file = nullptr;
  }
  zvdebug_finish();
}

// Opens the input on standard input; a directory is no input.
void open_input(const char *name) {
  if (!std::freopen(name, "r", stdin)) alert_fatal(msg::can_t_open_file_141, "input", name);
  struct stat st;
  if (fstat(fileno(stdin), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    alert_fatal(msg::can_t_open_file_141, "input", name);
  }
}

void open_xref(void) {
  const char *name = vem_args.vf_xref_name ? vem_args.vf_xref_name : xref_file_name(vem_input_name);
  sym_xref_file = std::fopen(name, "a");
  if (!sym_xref_file) {
    alert_msg(msg::can_t_create_file_338, "xref", name);
    return;
  }
  std::fprintf(sym_xref_file, "~%s\n", vem_input_name);
}

}  // namespace

int vem_run(int argc, char **argv) {
  // 1. Message formats and the C library variant.
  alert_setComponent("parser");
  alert_setFormats("%f: %l: (%n) %s (error)", "%f: %l: (%n) %s (warning)", "%f: %l: %s");
  alert_setCleanup(cleanup);
  reg_set_c_stdlib(cstd_c99() ? "c99" : "c90");

  // 2. The arguments and the options, in order.
  std::string command_file;
  if (argc == 2 && argv[1][0] == '@') command_file = argv[1] + 1;
  osdep_mainArgs(&argc, &argv, "vem");
  // The pragma, assembly and configuration modules take their entry points
  // first: -G options are pragma lines handled while the options are read.
  pragma_install();
  inlineasm_install();
  legacycfg_install();
  if (!parse_options(argc, argv)) return VEM_STATUS_BAD_OPTION;
  settle_options();
  if (zvdebug_flags) {
    if (!command_file.empty()) zvdebug_printf("%s\n", command_file.c_str());
    zvdebug_logArgv(argc - 1, argv + 1);
  }

  // 3. Configuration data.
  if (cfg_load_enabled() && !cfg_filename) alert_plain("No cfgdata available, use --cfgdata");

  // 4. The interrupt specifier is an attribute of its own.
  attr_define("__interrupt,.k");

  // 5. The line buffer and the message position.
  lex_init(stdin);
  alert_setPreHook(set_message_location);
  alert_setFunc(lex_message_output);

  // 6. The information page.
  if (vem_args.vf_udf) {
    HTML_anchor("VEM");
    HTML_commandLine(argv, argc, "VEM");
    HTML_end();
  }

  // 7. The identifier length was held within 31..255 by settle_options.

  // 8. Attribute list, symbol table, expression parser.
  attr_resetList();
  sym_init();
  expr_reset();
  exprparse_init();

  // 9. Input and output.
  vem_reading_stdin = vem_args.vf_input == nullptr;
  if (vem_args.vf_input) {
    open_input(vem_args.vf_input);
    // Fully buffered; standard input as it is may already have been read
    // (the arguments), so only a reopened stream gets the buffer.
    std::setvbuf(stdin, input_buffer, _IOFBF, sizeof input_buffer);
    vem_input_name = cache_string(vem_args.vf_input);
  } else {
    vem_input_name = cache_string("(stdin)");
  }
  // Interrupts end the run with status 4 (step 11), taking the output and
  // the temporary files with them: caught before the output exists.
  osdep_catchSignals(VEM_STATUS_INTERRUPTED, nullptr);
  // The prototype listing (opened below) never goes over the input either.
  if (protos_name && vem_args.vf_input && osdep_sameFile(vem_args.vf_input, protos_name))
    alert_fatal(msg::can_t_write_file_it_is, "prototype", protos_name);
  if (vem_args.vf_output) {
    // Writing the output over the input would destroy it.
    if (vem_args.vf_input && osdep_sameFile(vem_args.vf_input, vem_args.vf_output))
      alert_fatal(msg::can_t_write_file_it_is, "output", vem_args.vf_output);
    osdep_removeOnSignal(vem_args.vf_output);
    if (!std::freopen(vem_args.vf_output, "w", stdout)) {
      osdep_keepOnSignal(vem_args.vf_output);
      alert_fatal(msg::can_t_open_file_141, "output", vem_args.vf_output);
    }
    output_path = vem_args.vf_output;
    // A stream just reopened: nothing went through it yet.
    pcode_fast_stream(stdout);
  }
  lex_file = vem_input_name;
  set_message_location();

  // 10. The cross-reference file.
  if (vem_args.vf_xref) open_xref();

  protos_open();

  // 12. The string file and the body file.
  if (vem_args.vf_strings && vem_args.vf_input &&
      osdep_sameFile(vem_args.vf_input, vem_args.vf_strings))
    alert_fatal(msg::can_t_write_file_it_is, "string", vem_args.vf_strings);
  pcode_open_temps(vem_args.vf_strings);

  // 13. The unit.
  pcode_out = stdout;
  emit_header(stdout);
  pragma_start_unit();
  translation_unit();
  pcode_finish();

  // 14. The output.
  stdout_open = false;
  if (std::fclose(stdout) != 0) alert_msg(msg::close_error);

  // 15. Status.
  int status = alert_errorsOccurred() ? 1 : 0;
  cleanup(status);
  return status;
}
