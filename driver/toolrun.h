// The tool runner: every program the driver starts is started by app_run
// from one ArgList.  It adds the options every tool receives, writes the
// arguments into a command file, starts the tool from the installation's
// bin directory with the single argument "@<command file>", waits for it and
// reports failures.  It also serves the per-tool option files of
// --getoption and --setoption, and owns the driver's temporary names.
//
// Temporary names: derived names (a command file, a base to which a tool
// adds its extension) lie in one private directory made with mkdtemp, so no
// other user can create or replace them; plain temporary files come from
// osdep_tempFile.  Both are removed when the driver ends, and by the signal
// clean-up when it is interrupted.
#ifndef ZV_DRIVER_TOOLRUN_H
#define ZV_DRIVER_TOOLRUN_H

#include <vector>

struct ArgList;

// The tool table: the index is ArgList's tool.
enum {
  TOOL_ANNOLIST = 0,
  TOOL_CPREP = 1,
  TOOL_VEM = 2,
  TOOL_CODEGEN = 3,
  TOOL_ASSEMBLER = 4,
  TOOL_LINKER = 5,
  TOOL_OBJHEXER = 6,
  TOOL_HEXWEAVE = 7,
  TOOL_DEBUGCONV = 8,
  TOOL_LIBRARIAN = 9,
  TOOL_XREF = 10,  // never started
  TOOL_DUMP = 11,  // never started by this driver
  TOOL_C99 = 12,   // the outside C99 front end
  TOOL_COUNT = 13,
};

// The program name of a tool index.
const char *tool_name(int tool);

struct ToolRunState {
  bool get_mode = false;  // --getoption
  bool set_mode = false;  // --setoption
  const char *option_file[TOOL_COUNT] = {};
  unsigned failures = 0;            // tools that ended with a non-zero status
  std::vector<const char *> temps;  // registered temporary names
  const char *temp_dir = nullptr;   // the private directory, made on first use
  unsigned temp_serial = 0;
};
extern ToolRunState toolrun;

// Runs the tool of the list; true when it ended with status 0 or the option
// files say it is not to run.  Always frees the list.
bool app_run(ArgList *list);

// The option files of --getoption and --setoption: the list's option items
// written one a line; or the file's lines put in the places of the option
// items (surplus items removed, surplus lines after the last replaced item,
// or in front of everything when the list has no option item).
void write_option_file(const ArgList *list, const char *file);
void apply_option_file(ArgList *list, const char *file);

const char *temp_register(const char *name);
const char *temp_new(void);
// A fresh name in the private directory with the extension (ending in a dot
// for an empty extension: a base for the extensions tools add).
const char *temp_new_ext(const char *extension);
// The command-file name for a tool: "<private dir>/<tool>_zv<n>.cmd".
const char *temp_cmd_file(const char *tool);
// Removes every registered name that exists, unless --nodel ("rm <name>"
// first when verbose).
void remove_temp_files(void);
void remove_file(const char *name);

#endif
