// zv8cc: the entry of the gcc-style front end, its exit routine and the
// start of the program that does the work.
#include "zv8cc.h"

#include "alert.h"
#include "cmdline.h"
#include "sigclean.h"
#include "vector.h"
#include "zvdebug.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The status of a run in which zv8 gave none: it could not be started or
// it died by a signal (and of a front end that is interrupted itself).
const int kNoStatus = 255;

}  // namespace

void cleanup(int status) {
  ZVDEBUG_TRACE("cleanup");
  if (zv8cc.assembler) ZVDEBUG_TRACEF("Returning status: %d", status);
  zvdebug_finish();
  fflush(stdout);
  exit(status);
}

int zv8cc_spawn(vector *args, bool forced) {
  return cmdline_spawn(args, forced, zv8cc.verbose > 0);
}

int frontend_main(int argc, char **argv, const char *name, vector *(*process)(vector *),
                  bool forced) {
  alert_setComponent(name);
  alert_setCleanup(cleanup);
  gccopt.finish = cleanup;
  osdep_catchSignals(kNoStatus, nullptr);

  vector *words = cmdline_gather_traced(argc, argv);
  vector *args = process(words);
  // An option error that let the walk go on (a malformed -mreserve range)
  // still fails the run: nothing is built from a command line reported as
  // wrong.
  if (alert_errorsOccurred()) cleanup(1);
  zvdebug_setApp(name);

  const char *program = static_cast<const char *>(vec_elementAt(args, 0));
  ZVDEBUG_TRACEF("Executing driver: \"%s\"", program);
  int status = zv8cc_spawn(args, forced);
  ZVDEBUG_TRACEF("Returning status: %d", status);
  zvdebug_finish();
  vec_destroy(args);
  vec_destroy(words);
  return status < 0 ? kNoStatus : status;
}

int zv8cc_main(int argc, char **argv) {
  return frontend_main(argc, argv, "zv8-cc", options_process, true);
}
