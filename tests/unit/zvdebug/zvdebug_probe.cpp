// zvdebug-probe: a small program of the tool chain's shape, for the
// end-to-end tests of the debug facility.  It reads its arguments as every
// program does, parses "--zvdebug=", and performs the actions its arguments
// name, in order:
//
//   --component=NAME   its component (tool) name; taken before anything else
//   --app=NAME         the app name of the run
//   --debugger=PATH    the debugger program of the run wrapper
//   --zvdebug=...      the debug option
//   --trace=TEXT       a trace statement with TEXT
//   --enter=NAME / --exit=NAME   function entry and exit lines
//   --msg=N            reports message N (through the positioned report when
//                      messages are mirrored)
//   --check            a failing internal check
//   --add=FILE         adds FILE to the package
//   --note=FILE:TEXT   adds FILE to the package with the entry comment TEXT
//   --write=FILE       writes FILE (an output) and adds it to the package
//   --temp             creates a temporary file and adds it to the package
//   --run=PATH -- ARGS...   starts PATH through the run wrapper with the
//                      hand-on option and ARGS (everything after "--")
//   --force            the next --run goes under the debugger in any case
//   --status=N         the exit status when no error was reported
#include "alert.h"
#include "osdep.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static void probeCleanup(int) { zvdebug_finish(); }

static const char *valueOf(const char *arg, const char *option) {
  size_t n = strlen(option);
  return strncmp(arg, option, n) == 0 ? arg + n : nullptr;
}

int main(int argc, char **argv) {
  osdep_mainArgs(&argc, &argv, "zvdebug-probe");
  alert_setCleanup(probeCleanup);

  // The tool name must be known before the option opens the trace file, as
  // in every program.
  for (int i = 1; i < argc && strcmp(argv[i], "--") != 0; ++i) {
    if (const char *v = valueOf(argv[i], "--component=")) alert_setComponent(v);
    if (const char *v = valueOf(argv[i], "--app=")) zvdebug_setApp(v);
    if (const char *v = valueOf(argv[i], "--debugger=")) zvdebug_setDebugger(v);
  }
  int last = argc;
  for (int i = 1; i < argc; ++i)
    if (strcmp(argv[i], "--") == 0) {
      last = i;
      break;
    }
  for (int i = 1; i < last; ++i)
    if (strncmp(argv[i], "--zvdebug=", 10) == 0) zvdebug_parseOption(argv[i]);
  if (zvdebug_flags) zvdebug_logArgv(argc - 1, argv + 1);

  const char *tool = zvdebug_tool();
  int kind =
      (strcmp(tool, "zv8") == 0 || strcmp(tool, "zv8-cc") == 0 || strcmp(tool, "kor-as") == 0)
          ? DBC_ZV8
          : DBC_DRIVER;
  int status = 0;
  int force = 0;
  for (int i = 1; i < last; ++i) {
    const char *arg = argv[i];
    const char *v;
    if ((v = valueOf(arg, "--trace="))) {
      ZVDEBUG_TRACEF("%s", v);
    } else if ((v = valueOf(arg, "--enter="))) {
      ZVDEBUG_ENTER(v);
    } else if ((v = valueOf(arg, "--exit="))) {
      ZVDEBUG_EXIT(v);
    } else if ((v = valueOf(arg, "--msg="))) {
      int number = atoi(v);
      if (zvdebug_flags & ZVDEBUG_FLAG_ALERTS)
        zvdebug_alertAt(alert_vmsg, __FILE__, __LINE__, number, "probe", "input.c");
      else
        alert_msg(number, "probe", "input.c");
    } else if (strcmp(arg, "--check") == 0) {
      DB_ASSERT(argc < 0);
    } else if ((v = valueOf(arg, "--add="))) {
      zvdebug_packageAddFile(v);
    } else if ((v = valueOf(arg, "--note="))) {
      std::string spec = v;
      size_t colon = spec.find(':');
      std::string file = spec.substr(0, colon);
      std::string text = colon == std::string::npos ? "" : spec.substr(colon + 1);
      zvdebug_packageAddFileNote(file.c_str(), text.c_str());
    } else if ((v = valueOf(arg, "--write="))) {
      FILE *f = fopen(v, "w");
      if (f) {
        fprintf(f, "output of %s\n", tool);
        fclose(f);
      }
      zvdebug_packageAddFile(v);
    } else if (strcmp(arg, "--temp") == 0) {
      char *path = osdep_tempFile();
      if (path) {
        FILE *f = fopen(path, "w");
        if (f) {
          fprintf(f, "temporary of %s\n", tool);
          fclose(f);
        }
        zvdebug_packageAddFileNote(path, "TEMP");
        printf("temp %s\n", path);
        free(path);
      }
    } else if (strcmp(arg, "--force") == 0) {
      force = 1;
    } else if ((v = valueOf(arg, "--run="))) {
      vector *args = vec_new();
      vec_add(args, v);
      char *option = zvdebug_childOption(kind, kind == DBC_ZV8 ? "driver" : v);
      if (option) vec_add(args, cache_string(option));
      free(option);
      for (int j = last + 1; j < argc; ++j) vec_add(args, argv[j]);
      fflush(stdout);
      int childStatus = zvdebug_run(v, args, force);
      force = 0;
      printf("child %d\n", childStatus);
      vec_destroy(args);
    } else if ((v = valueOf(arg, "--status="))) {
      status = atoi(v);
    }
  }
  zvdebug_finish();
  return alert_errorsOccurred() ? 1 : status;
}
