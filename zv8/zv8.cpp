// zv8: the top-level wrapper.
#include "zv8.h"

#include "alert.h"
#include "cmdline.h"
#include "msgids.h"
#include "osdep.h"
#include "registry.h"
#include "sigclean.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

// Turns the wrapper's command line into one or two driver runs, with the shared state in this
// object. zv8_main gathers the words, and examineWords both rewrites them for the driver and
// records driver, suffix, verbosity, extension names and error file here. Only then can
// zv8_error_file redirect standard error, since it needs the recorded name. Each run passes
// through runWith and zv8_run_driver, which gives the driver the original standard error and takes
// the redirection up again afterwards.
Zv8State zv8;

namespace {

const Zv8Extension kExtensions[] = {
    {1, "ZV8", {nullptr}},
    {2, "UCX", {"--ccmode=ucx", nullptr}},
    {3, "IAR", {"--ccmode=iar", nullptr}},
    {0, nullptr, {nullptr}},
};

bool startsWithNoCase(const char *text, const char *prefix) {
  return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

bool isNoCase(const char *text, const char *word) { return strcasecmp(text, word) == 0; }

void add(vector *out, const char *text) { vec_add(out, cache_string(text)); }

// The messages of the wrapper follow the formats of the environment when
// a caller (zv8-cc) exported them.
void messageFormats() {
  alert_setFormats(nullptr, nullptr, nullptr);
  // A variable that is set but empty counts too, as getenv returns null only for an unset one.
  if (getenv("MVN_ERR_FORMAT") || getenv("MVN_WARN_FORMAT") || getenv("MVN_MSG_FORMAT"))
    alert_setFormatMode(1);
}

// -E<name>: the driver appends to the error file the wrapper created.
const char *errorFileWord(const char *word) {
  // "-Elog" records "log" and becomes "-E+log"; "-E+log" passes unchanged and also keeps what the
  // file already holds. A bare "-E" or "-E+" records no name.
  const char *name = word + 2;
  if (*name == '\0' || !strcmp(name, "+")) return "-E";
  if (*name == '+') {
    zv8.error_name = cache_string(name + 1);
    zv8.error_append = true;
    return word;
  }
  zv8.error_name = cache_string(name);
  return cache_concat("-E+", name);
}

// The words for the driver, from the wrapper's own.
vector *examineWords(vector *words) {
  vector *out = vec_new();
  bool afterSummary = false;
  for (uint32_t i = 0; i < vec_size(words); ++i) {
    const char *w = static_cast<const char *>(vec_elementAt(words, i));
    // Only the word directly after --memorysummary can be its directory: "--memorysummary out"
    // becomes "--summary=+xml" and "--summarydir=out", while a following "-v" is treated as the
    // option it is.
    bool summaryDir = afterSummary && w[0] != '-';
    afterSummary = false;
    if (!strncmp(w, "--zvdebug=", 10)) continue;
    if (!strcmp(w, "--zv8cc")) {
      alert_setComponent("zv8-cc");
      add(out, w);
      continue;
    }
    // Not part of the chain below, because the word must still reach the "--chip=" branch to be
    // noted and passed on. A later chip word of another family does not set the driver back.
    if (startsWithNoCase(w, "--chip=18")) zv8.driver = "korc18";
    if (summaryDir) {
      add(out, cache_printf("--summarydir=%s", w));
    } else if (startsWithNoCase(w, "--bins=debug")) {
      zv8.suffix = "d";
    } else if (startsWithNoCase(w, "--bins=release")) {
      zv8.suffix.clear();
    } else if (startsWithNoCase(w, "--chip=")) {
      zv8.chip_seen = true;
      add(out, w);
    } else if (isNoCase(w, "--chipinfo")) {
      zv8.chipinfo = true;
    } else if (isNoCase(w, "-v")) {
      ++zv8.verbose;
      add(out, w);
    } else if (isNoCase(w, "-q") || isNoCase(w, "--ver")) {
      zv8.verbose = 0;
      add(out, w);
    } else if (isNoCase(w, "--memorysummary")) {
      add(out, "--summary=+xml");
      afterSummary = true;
    } else if (isNoCase(w, "--ucx")) {
      zv8.extensions.push_back("ucx");
    } else if (startsWithNoCase(w, "--ext=")) {
      zv8.extensions.push_back(w + 6);
    } else if (w[0] == '@') {
      zv8.command_file = w + 1;
      add(out, w);
    } else if (startsWithNoCase(w, "-E")) {
      add(out, errorFileWord(w));
    } else {
      add(out, w);
    }
  }
  return out;
}

// The driver named in a command file the gathering could not expand: the
// first line naming a chip decides.
void driverFromCommandFile() {
  FILE *f = fopen(zv8.command_file, "r");
  if (!f) return;
  while (const char *line = cache_readLine(f)) {
    // Lowering the line makes the two case-sensitive searches below match any spelling.
    line = cache_lower(line);
    // Tested before the general "--chip=", which would match a KOR18 line as well and end the
    // search with the default driver.
    if (strstr(line, "--chip=18")) {
      zv8.driver = "korc18";
      break;
    }
    if (strstr(line, "--chip=")) break;
  }
  fclose(f);
}

void chooseExtension(vector *out) {
  const Zv8Extension *chosen = nullptr;
  for (const char *name : zv8.extensions) {
    const Zv8Extension *e = kExtensions;
    while (e->id && strcasecmp(e->name, name) != 0) ++e;
    if (!e->id) alert_fatal(msg::unknown_ext_sub_option, name);
    // Repeating a set is harmless: "--ucx --ext=UCX" adds "--ccmode=ucx" once, whereas "--ucx
    // --ext=iar" is fatal.
    if (chosen == e) continue;
    if (chosen) alert_fatal(msg::respecified_c_extension_from_to, chosen->name, e->name);
    chosen = e;
    for (const char *const *o = e->options; *o; ++o) add(out, *o);
  }
}

// The words of one driver run: the debug option first when there is one.
vector *driverWords(vector *words) {
  vector *run = vec_new();
  if (char *option = zvdebug_childOption(DBC_ZV8, "driver")) {
    // The option is freed on the next line, so it goes in through cache_string and not as the bare
    // pointer.
    add(run, option);
    free(option);
  }
  for (uint32_t i = 0; i < vec_size(words); ++i) vec_add(run, vec_elementAt(words, i));
  return run;
}

bool runWith(const std::string &name, vector *words) {
  // The run gets its own vector, so `words` stays unchanged and can serve both drivers of
  // --chipinfo.
  vector *run = driverWords(words);
  bool ok = zv8_run_driver((name + zv8.suffix).c_str(), run);
  vec_destroy(run);
  return ok;
}

void restoreStderr() {
  // Flushed before descriptor 2 changes, or text still buffered for the error file would come out
  // on the original standard error.
  fflush(stderr);
  if (zv8.saved_stderr >= 0) dup2(zv8.saved_stderr, 2);
  if (zv8.error_stream) {
    fclose(zv8.error_stream);
    zv8.error_stream = nullptr;
  }
}

}  // namespace

const Zv8Extension *zv8_extensions(void) { return kExtensions; }

void cleanup(int status) {
  ZVDEBUG_TRACE("cleanup");
  zvdebug_finish();
  fflush(stdout);
  fflush(stderr);
  exit(status);
}

int zv8_spawn(vector *args, bool forced) { return cmdline_spawn(args, forced, zv8.verbose > 0); }

void zv8_error_file(void) {
  if (zv8.error_name) {
    FILE *f = zv8.error_append ? fopen(zv8.error_name, "a") : nullptr;
    if (!f) f = fopen(zv8.error_name, "w");
    if (!f) alert_fatal(msg::can_t_open_file_141, "error", zv8.error_name);
    // The first opening may truncate the file; from here on it is reopened for appending, so that
    // what the driver wrote in between survives.
    zv8.error_append = true;
    zv8.error_stream = f;
  }
  fflush(stdout);
  fflush(stderr);
  // Duplicated once only, while descriptor 2 is still the original.
  if (zv8.saved_stderr < 0) zv8.saved_stderr = dup(2);
  dup2(zv8.error_stream ? fileno(zv8.error_stream) : 1, 2);
  if (!zv8.buffers_set) {
    zv8.buffers_set = true;
    // Static because the streams go on using these buffers after the function returns.
    static char outBuffer[1024], errBuffer[1024];
    setvbuf(stdout, outBuffer, _IOLBF, sizeof outBuffer);
    setvbuf(stderr, errBuffer, _IOLBF, sizeof errBuffer);
  }
}

bool zv8_run_driver(const char *name, vector *words) {
  const char *path = reg_mkpath(REG_BIN, name);
  if (!path) alert_fatal(msg::exec_failed, name);
  vector *args = vec_new();
  vec_add(args, path);
  for (uint32_t i = 0; i < vec_size(words); ++i) vec_add(args, vec_elementAt(words, i));
  // Closes the wrapper's error stream and puts descriptor 2 back, so the driver inherits the
  // original one.
  restoreStderr();
  int status = zv8_spawn(args, false);
  vec_destroy(args);
  // Must come before the status checks, so that their messages go to the error file or standard
  // output.
  zv8_error_file();
  if (status < 0) alert_fatal(msg::exec_failed, path);
  if (status != 0) alert_msg(msg::exit_status, status);
  return status == 0;
}

int zv8_main(int argc, char **argv) {
  alert_setComponent("zv8");
  alert_setCleanup(cleanup);
  osdep_catchSignals(1, nullptr);
  messageFormats();

  vector *words = cmdline_gather(argc, argv, nullptr);
  // A word the command-file reader could not take whole (message 917)
  // would reach the driver cut short.
  if (alert_errorsOccurred()) cleanup(1);
  vector *out = examineWords(words);
  zv8_error_file();

  bool ok;
  if (zv8.chipinfo) {
    add(out, "-q");
    add(out, "--chipinforaw");
    zv8.verbose = 0;
    // Both lists are asked for: a driver that is not installed counts as a
    // failed run, so that the other one still lists its devices.
    ok = false;
    for (const char *driver : {"korc", "korc18"}) {
      // With --bins=debug the names tried are "korcd" and "korc18d".
      const char *path = reg_mkpath(REG_BIN, (driver + zv8.suffix).c_str());
      // Checking for the file first avoids the fatal message of zv8_run_driver; one successful
      // driver is enough for exit status 0.
      if (path && osdep_exists(path) && runWith(driver, out)) ok = true;
    }
  } else {
    if (!zv8.chip_seen && zv8.command_file) driverFromCommandFile();
    chooseExtension(out);
    ok = runWith(zv8.driver, out);
  }
  vec_destroy(out);
  vec_destroy(words);
  zvdebug_finish();
  return ok ? 0 : 1;
}
