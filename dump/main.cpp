// dump: prints object files record by record, for the people who maintain
// the assembler and the linker.
//
//   dump [-Ofile] [-V] [--ver] [--zvdebug=...] [files ...]
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "dumper.h"
#include "msgids.h"
#include "osdep.h"
#include "registry.h"
#include "zvdebug.h"

namespace {

std::string output_name;
// The object files to print, known before any output is opened.
std::vector<const char *> inputs;

// The exit routine: the output written so far stays where it is.
void cleanup(int status) {
  (void)status;
  static bool done = false;
  if (done) return;
  done = true;
  if (dump_state.out && dump_state.out != stdout) std::fclose(dump_state.out);
  dump_state.out = stdout;
  zvdebug_finish();
}

void set_output(const char *name) {
  if (!*name) return;  // an empty name changes nothing
  for (const char *in : inputs)
    if (osdep_sameFile(name, in)) alert_fatal(msg::can_t_write_file_it_is, "output", name);
  FILE *f = std::fopen(name, "w");
  if (!f) alert_fatal(msg::can_t_create_file_378, "output", name);
  if (dump_state.out != stdout) std::fclose(dump_state.out);
  dump_state.out = f;
  output_name = name;
}

}  // namespace

int main(int argc, char **argv) {
  alert_setComponent("dump");
  alert_setCleanup(cleanup);
  dump_state.out = stdout;
  osdep_mainArgs(&argc, &argv, "dump");

  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-') inputs.push_back(argv[i]);
  if (inputs.empty()) inputs.push_back("l.obj");
  std::vector<const char *> files;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    if (arg[0] != '-') {
      files.push_back(arg);
    } else if (std::strcmp(arg, "--ver") == 0) {
      version_banner();
      cleanup(0);
      return 0;
    } else if (std::strncmp(arg, "--zvdebug=", 10) == 0) {
      zvdebug_parseOption(arg);
    } else if (arg[1] == '-') {
      dump_state.printable = true;
    } else if (std::tolower(static_cast<unsigned char>(arg[1])) == 'o') {
      set_output(arg + 2);
    } else if (std::tolower(static_cast<unsigned char>(arg[1])) == 'v') {
      dump_state.printable = true;
    }
  }
  if (zvdebug_flags) zvdebug_logArgv(argc - 1, argv + 1);
  if (files.empty()) files.push_back("l.obj");
  for (const char *file : files) dump_file(file);

  if (std::fflush(dump_state.out) != 0 || std::ferror(dump_state.out))
    alert_fatal(msg::error_writing_file, "output",
                output_name.empty() ? "(stdout)" : output_name.c_str());
  cleanup(0);
  return 0;
}
