// options: the run settings of cprep, its option reader, the order of the
// run and the exit routine.
#ifndef CPREP_OPTIONS_H
#define CPREP_OPTIONS_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Dependency output kinds (-L).
enum { DEP_NONE = 0, DEP_LIST = 1, DEP_GCC = 2 };

// One entry of the size table (-S): type code, size, pointer size.
struct size_entry {
  uint16_t type_code;
  int16_t size;
  int16_t pointer_size;
};
#define SIZE_TABLE_ENTRIES 8
extern size_entry size_table[SIZE_TABLE_ENTRIES];

extern bool opt_keep_comments;                 // -C
extern bool keep_comments_now;                 // -C while the region is compiled
extern int opt_message_layout;                 // -E and a digit
extern std::string main_input_name;            // -F, the input argument, or empty
extern bool opt_list_includes;                 // -H
extern std::vector<std::string> include_dirs;  // -I
extern int dep_mode;                           // -L
extern int ident_length;                       // -N, 31..255
extern bool opt_search_report;                 // -V
extern bool opt_list_macros;                   // -dM
extern bool opt_dep_nosys;                     // --dep_nosys
extern std::string forced_text;                // --include=
extern bool opt_html;                          // --udf=
extern bool asm_mode;                          // --cmode=asmora
extern std::string output_name;                // the output argument ("" for standard output)
// Standard output goes to a temporary file whose text is discarded (-dM).
extern bool discarding_output;

// The exit status of a run ended by SIGINT, SIGHUP or SIGTERM.
#define CPREP_STATUS_INTERRUPTED 4

// The output's name in messages.
const char *output_display_name(void);

// The whole run; returns the exit status.
int cprep_run(int argc, char **argv);

// The parts of a run, for cprep_run and for the programs that preprocess
// with this code in a run of their own:
// the start: message formats and hooks, the library variant of the C
// standard in use, the compatibility mode, the interrupt handler;
void cprep_begin(void);
// after the options: the identifier length held within 31..255, the
// scanner, comment keeping, the command line of the HTML page;
void cprep_settle(int argc, char **argv);
// the run over one source: opens `output` on standard output and `input`
// on standard input (either empty or "-" for the standard stream as it
// is), preprocesses and writes the -dM listing; returns the exit status.
// Standard output stays open; cleanup closes it.
int cprep_process(std::string input, std::string output);

// Defines __STDC__, __LINE__, __FILE__, __DATE__ and __TIME__, and in C99
// __STDC_VERSION__ and __STDC_HOSTED__.
void predefine_macros(void);
// Preprocesses `stream` as the main input (named main_input_name) to the
// end: the include table, the first line marker, the line loop and the
// check for open conditionals.
void preprocess_main_input(FILE *stream);
// Frees the inputs, macros, conditionals and includes of a run, so that
// another run can follow in the same process (the options stay).
void preprocessor_reset(void);

// The exit routine: writes the dependency list, closes the output (removing
// it after a failure), finishes the debug facility.  Runs once.
void cleanup(int status);

// Reads the options in argument order (exposed for tests); file arguments
// are appended to `files`.
void read_options(int argc, char **argv, std::vector<std::string> &files);

#endif
