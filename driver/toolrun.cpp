// The tool runner, the per-tool option files and the temporary names.
#include "toolrun.h"

#include "alert.h"
#include "arglist.h"
#include "cmdline.h"
#include "driver.h"
#include "msgids.h"
#include "osdep.h"
#include "registry.h"
#include "stringcache.h"
#include "tgt_build.h"
#include "vector.h"
#include "zvdebug.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// temp_serial is one counter for command files and other derived names, so no two of them share a
// number.
ToolRunState toolrun;

namespace {

// The order must follow the TOOL_ enum. tool_name indexes this table, and app_run uses the result
// for the path in bin, the command file's name and the messages.
const char *const kToolNames[TOOL_COUNT] = {
    "annolist", "cprep",    "vem",      TGT_CODEGEN_NAME, TGT_ASSEMBLER_NAME,
    "kelink",   "objhexer", "hexweave", "tarvish",        "libvor",
    "symweb",   "dump",     "clang",
};

ArgItem *itemOf(llist_node *n) { return static_cast<ArgItem *>(list_node_data(n)); }

bool isOption(llist_node *n) { return (itemOf(n)->flags & ARG_OPTION) != 0; }

}  // namespace

// Getoption mode: the tool's option items go into its option file.
void write_option_file(const ArgList *list, const char *file) {
  // Opening truncates the file, so a tool that runs several times leaves the options of its last
  // run.
  FILE *f = fopen(file, "w+");
  if (!f) alert_fatal(msg::can_t_open_option_file_for, file, tool_name(list->tool));
  for (llist_node *n = list_head(list->items); n; n = list_node_next(n))
    if (isOption(n)) fprintf(f, "%s\n", itemOf(n)->text);
  fclose(f);
}

// Setoption mode: the lines of the option file take the places of the
// tool's option items, in order; surplus option items go, surplus lines
// follow the last replaced item (or lead the list when it had none).
void apply_option_file(ArgList *list, const char *file) {
  FILE *f = fopen(file, "r");
  if (!f) alert_fatal(msg::can_t_open_option_file_for, file, tool_name(list->tool));
  std::vector<const char *> lines;
  while (const char *line = cache_readLine(f)) {
    size_t n = strlen(line);
    // The newline has to go: app_run stops with a fatal alert on an argument that holds one.
    if (n && line[n - 1] == '\n') --n;
    lines.push_back(cache_stringN(line, n));
  }
  fclose(f);

  // Items "-a x.c -b" with lines "-1", "-2", "-3" become "-1 x.c -2 -3"; with the single line "-1"
  // they become "-1 x.c".
  size_t next = 0;
  llist_node *lastReplaced = nullptr;
  for (llist_node *n = list_head(list->items); n;) {
    // Taken before the node can be removed, as n may not be used after list_remove.
    llist_node *following = list_node_next(n);
    if (isOption(n)) {
      if (next < lines.size()) {
        itemOf(n)->text = lines[next++];
        lastReplaced = n;
      } else {
        // The item is deleted while the node still leads to it; then the node goes.
        delete itemOf(n);
        list_remove(list->items, n);
      }
    }
    n = following;
  }
  if (lastReplaced) {
    // at moves to the node just inserted, which keeps the surplus lines in file order.
    for (llist_node *at = lastReplaced; next < lines.size(); ++next)
      at = list_insert_after(list->items, at, new ArgItem{lines[next], 0});
  } else {
    // Nothing was replaced, so next is still 0. Each prepend lands in front of the one before,
    // hence the walk from the last line to the first.
    for (size_t i = lines.size(); i > next; --i)
      list_prepend(list->items, new ArgItem{lines[i - 1], 0});
  }
}

namespace {

// The options every tool but the annotator and the C99 front end receives,
// in front of the builder's items: -W..., --edf=..., --msgdisable=...,
// --emax=....
void prependCommonOptions(ArgList *list) {
  if (list->tool == TOOL_ANNOLIST || list->tool == TOOL_C99) return;
  // Prepending reverses the order of these calls: --emax is added first and ends up last of the
  // four, the warning option is added last and leads.
  if (dopt.errors) arglist_prepend(list, cache_printf("--emax=%d", dopt.errors));
  if (dopt.msgdisable) arglist_prepend(list, cache_printf("--msgdisable=%s", dopt.msgdisable));
  if (const char *edf = alert_messageFile()) arglist_prepend(list, cache_printf("--edf=%s", edf));
  if (drv.warn_option) arglist_prepend(list, drv.warn_option);
}

// Made on the first call and reused afterwards. The name from osdep_tempDir is heap memory, so the
// cached string is kept and the original freed.
const char *privateDir() {
  if (toolrun.temp_dir) return toolrun.temp_dir;
  char *dir = osdep_tempDir();
  if (!dir) alert_fatal(msg::can_t_create_temporary_directory, "/tmp/zvXXXXXX");
  toolrun.temp_dir = cache_string(dir);
  free(dir);
  return toolrun.temp_dir;
}

// Restores the driver's own standard output and error for a tool run, and
// puts the current ones back afterwards.
struct StreamSwap {
  int out = -1, err = -1;
  bool active = false;
  void begin() {
    // The swap needs both saved streams and no error file, and is made only when the user gave
    // preprocessor or parser options.
    if (drv.error_file || drv.saved_stdout < 0 || drv.saved_stderr < 0) return;
    if (vec_size(drv.user_prep_options) == 0 && vec_size(drv.user_parser_options) == 0) return;
    // Buffered text must leave before the descriptors change, or it would come out on the wrong
    // stream. end() flushes for the same reason.
    fflush(stdout);
    fflush(stderr);
    out = dup(1);
    err = dup(2);
    dup2(drv.saved_stdout, 1);
    dup2(drv.saved_stderr, 2);
    active = true;
  }
  void end() {
    // Does nothing when begin() declined to swap, so app_run can call both without a test.
    if (!active) return;
    fflush(stdout);
    fflush(stderr);
    if (out >= 0) {
      dup2(out, 1);
      close(out);
    }
    if (err >= 0) {
      dup2(err, 2);
      close(err);
    }
    active = false;
  }
};

}  // namespace

const char *tool_name(int tool) { return tool >= 0 && tool < TOOL_COUNT ? kToolNames[tool] : ""; }

// A list passes through the option-file modes, the common options, the command file and the run.
// Status 0 gives true, a positive status is counted and gives false, and a negative one is fatal.
// The caller must not use the list afterwards.
bool app_run(ArgList *list) {
  const char *tool = tool_name(list->tool);
  const char *optionFile = toolrun.option_file[list->tool];

  if (toolrun.get_mode) {
    if (optionFile) write_option_file(list, optionFile);
    arglist_free(list);
    return true;
  }
  bool skip = false;
  if (toolrun.set_mode && optionFile) {
    // The option-file name "off" means that the tool is not run, and this counts as success.
    if (!strcmp(optionFile, "off"))
      skip = true;
    else
      apply_option_file(list, optionFile);
  }

  const char *path = nullptr;
  if (!skip) {
    // Added after the option files were handled, so --getoption does not record these options and
    // --setoption does not replace them.
    prependCommonOptions(list);
    path = reg_mkpath(REG_BIN, tool);
    if (list->tool != TOOL_C99) {
      if (char *child = zvdebug_childOption(DBC_DRIVER, path ? path : tool)) {
        arglist_prepend(list, child);
        free(child);
      }
    }
  }

  // A skipped tool takes a name too, so the serial numbers of later temporary names do not depend
  // on skipping.
  const char *cmdFile = temp_cmd_file(tool);
  if (skip) {
    arglist_free(list);
    return true;
  }
  // Tested after the skip, where path is still null because it was never looked up.
  if (!path) alert_fatal(msg::exec_failed, tool);

  FILE *f = fopen(cmdFile, "w");
  if (!f) alert_fatal(msg::can_t_open_file_141, cache_printf("%s command", tool), cmdFile);
  std::string echo = " [";
  for (llist_node *n = list_head(list->items); n; n = list_node_next(n)) {
    const char *text = itemOf(n)->text;
    // The command file holds one argument a line, so a newline inside an argument would split it.
    if (strpbrk(text, "\t\n")) alert_fatal(msg::argument_for_holds_a_tab_or, text, tool);
    std::string word = cmdline_file_word(text);
    fprintf(f, "%s\n", word.c_str());
    echo += ' ';
    echo += word;
  }
  echo += " ]";
  // Closed before the run, so that the whole text is in the file when the tool opens it.
  fclose(f);
  zvdebug_packageAddFileNote(cmdFile, cache_upper(tool));

  const char *atFile = cache_concat("@", cmdFile);
  if (dopt.verbose > 0) {
    printf("%s %s%s\n", path, atFile, echo.c_str());
    // Flushed so that the command shows ahead of the tool's own output.
    fflush(stdout);
  }

  vector *args = vec_new();
  // The first entry is the program name, as in argv[0]; the command file is the one real argument.
  vec_add(args, tool);
  vec_add(args, atFile);
  StreamSwap swap;
  swap.begin();
  int status = zvdebug_run(path, args, static_cast<int>(list->run_flags));
  swap.end();
  vec_destroy(args);

  if (status == 0) {
    arglist_free(list);
    return true;
  }
  // Printed ahead of the fatal alert below, so the command is shown even when the tool could not
  // be started.
  if (dopt.exefailmsg) {
    printf("%s-FAILED[ %s %s]\n", cache_upper(tool), tool, atFile);
    fflush(stdout);
  }
  if (status < 0) alert_fatal(msg::exec_failed, path);
  ++toolrun.failures;
  // Format mode silences the message only; the failure is still counted and returned.
  if (!drv.format_mode) alert_msg(msg::exit_status, status);
  arglist_free(list);
  return false;
}

// Records a name, whether or not a file exists under it yet; remove_file tests for that at the
// end. NULL passes through unregistered.
const char *temp_register(const char *name) {
  if (!name) return nullptr;
  const char *interned = cache_string(name);
  toolrun.temps.push_back(interned);
  return interned;
}

const char *temp_new(void) {
  char *name = osdep_tempFile();
  if (!name) return nullptr;
  const char *r = temp_register(name);
  free(name);
  return r;
}

// Makes a name and no file: serial 7 with "pre" gives "<private dir>/zv7.pre".
const char *temp_new_ext(const char *extension) {
  const char *dir = privateDir();
  unsigned n = ++toolrun.temp_serial;
  return temp_register(cache_printf("%s/zv%u.%s", dir, n, extension ? extension : ""));
}

const char *temp_cmd_file(const char *tool) {
  const char *dir = privateDir();
  unsigned n = ++toolrun.temp_serial;
  char *stem = osdep_stem(tool);
  const char *name = cache_printf("%s/%s_zv%u.cmd", dir, stem, n);
  free(stem);
  return temp_register(name);
}

void remove_file(const char *name) {
  if (!name || dopt.nodel || !osdep_exists(name)) return;
  if (dopt.verbose > 0) {
    printf("rm %s\n", name);
    fflush(stdout);
  }
  unlink(name);
}

// The names stay registered, so a second call finds the removed files gone and passes over them.
void remove_temp_files(void) {
  if (dopt.nodel) return;
  for (const char *name : toolrun.temps) remove_file(name);
}
