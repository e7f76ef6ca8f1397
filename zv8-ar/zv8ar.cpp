// zv8ar: the choice of the archiver, the translation of the ar-style words
// and the entry of zv8-ar.
#include "zv8ar.h"

#include "alert.h"
#include "cmdline.h"
#include "fileutils.h"
#include "msgids.h"
#include "osdep.h"
#include "registry.h"
#include "sigclean.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"
#include "zvinstdir.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// zv8ar_options_process sets kind before any handler runs, hVerbose counts up verbose during the
// option walk, and zv8ar_main reads the count afterwards.
Zv8arState zv8ar;

namespace {

// The status of a run in which the archiver gave none.
const int kNoStatus = 255;

void add(vector *out, const char *text) { vec_add(out, cache_string(text)); }

// The ar command letters and the libvor keys they become.
const struct {
  const char *name;
  const char *key;
} kKeys[] = {
    {"-d", "d"}, {"d", "d"}, {"-m", "o"}, {"m", "o"}, {"-p", "m"}, {"p", "m"},
    {"-r", "r"}, {"r", "r"}, {"-t", "s"}, {"t", "s"}, {"-x", "x"}, {"x", "x"},
};

// For libvor the record's name is compared, not the word, because option_lookup may have matched
// on the first two characters alone: "-rc" finds the record "-r" and gives "r".
int hKey(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  if (kind == KIND_ZEP) {
    add(out, word);
    return 0;
  }
  for (const auto &k : kKeys)
    if (!strcmp(k.name, gccopt.current->name)) add(out, k.key);
  return 0;
}

int hDrop(unsigned, const char *, vector *, vector *, uint32_t) { return 0; }

// Appends nothing, so the word goes no further; the count makes zv8ar_main print the command line
// before it starts the archiver.
int hVerbose(unsigned, const char *, vector *, vector *, uint32_t) {
  ++zv8ar.verbose;
  return 0;
}

// --target <device>: the device chose the archiver; neither word is passed.
int hTarget(unsigned, const char *word, vector *, vector *args, uint32_t index) {
  // The returned 1 makes options_handler skip the device word, so that word has to exist.
  if (index + 1 >= vec_size(args)) alert_fatal(msg::missing_argument_after, word);
  return 1;
}

// Each command letter has a record with and without the dash, because the lookup compares text. A
// record without GO_ZV8CC would lose its handler in options_initialize.
const GccOption kOptionTable[] = {
    {GO_ZV8CC | GO_JOINED | GO_HIDDEN, "--zvdebug", nullptr, "turns on zv debug features", hDrop},
    {GO_ZV8CC, "-d", nullptr, "Delete modules", hKey},
    {GO_ZV8CC, "d", nullptr, "Delete modules", hKey},
    {GO_ZV8CC, "-m", nullptr, "Move modules", hKey},
    {GO_ZV8CC, "m", nullptr, "Move modules", hKey},
    {GO_ZV8CC, "-p", nullptr, "Print modules", hKey},
    {GO_ZV8CC, "p", nullptr, "Print modules", hKey},
    {GO_ZV8CC, "-r", nullptr, "Replace or add modules", hKey},
    {GO_ZV8CC, "r", nullptr, "Replace or add modules", hKey},
    {GO_ZV8CC, "-t", nullptr, "List the modules", hKey},
    {GO_ZV8CC, "t", nullptr, "List the modules", hKey},
    {GO_ZV8CC, "-x", nullptr, "Extract modules", hKey},
    {GO_ZV8CC, "x", nullptr, "Extract modules", hKey},
    {GO_ZV8CC, "-v", nullptr, "Verbose", hVerbose},
    {GO_ZV8CC | GO_SEPARATE, "--target", nullptr, "Select the device", hTarget},
    {0, nullptr, nullptr, nullptr, nullptr},
};

// The archiver a file is for: a KOR kind for the system's own p-code,
// objects and libraries, KIND_ZEP for an archive of foreign objects,
// KIND_NONE when the file does not tell.
unsigned fileKind(const char *path) {
  file_id id = fileid(path);
  bool missing = fileid_has(id, FID_MISSING);
  // The missing bit is taken out because the tests below compare the whole id for equality.
  id &= ~static_cast<file_id>(FID_MISSING);
  const char *ext = osdep_extension(osdep_basename(path));
  // The extension is tested before the file's absence, so a library still to be created, such as
  // "new.lpp", already selects libvor.
  if (!strcasecmp(ext, ".lpp") || !strcasecmp(ext, ".lib")) return KIND_KOR18;
  if (missing) return KIND_NONE;
  if (fileid_has(id, FID_PCODE) && !fileid_has(id, FID_LIBRARY)) return KIND_KOR18;
  if (id == FID_OBJ_VALID || id == FID_LIB_OBJECTS || id == FID_LIB_PCODE || id == FID_LIB_MIXED)
    return KIND_KOR18;
  if (id == FID_LIB_NONE) return KIND_ZEP;
  return KIND_NONE;
}

// The archiver's full path; fatal message 2045 when the installation that
// holds it cannot be found.
const char *archiverPath(unsigned kind) {
  bool windows = (osdep_hostFlags() & OSDEP_HOST_WINDOWS) != 0;
  const char *path = nullptr;
  const char *name = kind == KIND_ZEP ? "zep-ar" : windows ? "libvor.exe" : "libvor";
  if (kind == KIND_ZEP) {
    if (const char *zep = zvinstdir(ZVINSTDIR_ZEP))
      path = cache_joinPath(cache_joinPath(zep, "bin"), name);
  } else {
    path = reg_mkpath(REG_BIN, name);
  }
  if (!path) alert_fatal(msg::could_not_find_executable, name);
  return path;
}

// Serves both as the alert cleanup and as gccopt.finish, so message exits and option errors end
// the same way. It does not return.
void cleanup(int status) {
  ZVDEBUG_TRACE("cleanup");
  zvdebug_finish();
  fflush(stdout);
  exit(status);
}

}  // namespace

const GccOption *zv8ar_option_table(void) { return kOptionTable; }

// The first word that tells decides, from left to right. After "--target 18f4520" the result is
// KIND_KOR18 whatever files follow; when no word tells, the result is KIND_ZEP.
unsigned zv8ar_choose(vector *words) {
  for (uint32_t i = 0; i < vec_size(words); ++i) {
    const char *word = static_cast<const char *>(vec_elementAt(words, i));
    if (!strncmp(word, "--target", 8) && i + 1 < vec_size(words)) {
      unsigned kind = option_DeviceType(static_cast<const char *>(vec_elementAt(words, i + 1)));
      if (kind != KIND_NONE) return kind;
      continue;
    }
    // Options and single command letters are not files. A "--target" in last place also ends up
    // here; hTarget reports it later.
    if (word[0] == '-' || strlen(word) == 1) continue;
    if (unsigned kind = fileKind(word)) return kind;
  }
  return KIND_ZEP;
}

// The kind has to be known first, since it picks the program in element 0 and is handed to every
// handler.
vector *zv8ar_options_process(vector *words) {
  zv8ar.kind = zv8ar_choose(words);
  vector *args = vec_new();
  add(args, archiverPath(zv8ar.kind));
  options_initialize(kOptionTable, GO_ZV8CC, nullptr);
  // Words without a record, file names among them, are then copied to the archiver without a
  // warning.
  gccopt.warn_unrecognized = false;
  vector *translated = options_handler(words, zv8ar.kind, nullptr, true, nullptr);
  for (uint32_t i = 0; i < vec_size(translated); ++i) vec_add(args, vec_elementAt(translated, i));
  vec_destroy(translated);
  return args;
}

int zv8ar_main(int argc, char **argv) {
  alert_setComponent("zv8-ar");
  alert_setCleanup(cleanup);
  gccopt.finish = cleanup;
  // The exit hooks are set before the words are gathered, so that an error from there on already
  // ends through cleanup.
  osdep_catchSignals(kNoStatus, nullptr);

  vector *words = cmdline_gather_traced(argc, argv);
  vector *args = zv8ar_options_process(words);
  // Element 0 is the archiver's own path. A count of 1 means that no word was left to pass on, as
  // with "--target" and a device alone.
  if (vec_size(args) < 2) {
    alert_plain("%s: fatal error: no input files.", cmdline_progname());
    cleanup(1);
  }
  zvdebug_setApp("zv8-ar");
  if (zv8ar.verbose > 0) {
    std::string line;
    for (uint32_t i = 0; i < vec_size(args); ++i) {
      if (i) line += ' ';
      line += static_cast<const char *>(vec_elementAt(args, i));
    }
    printf("%s\n", line.c_str());
  }
  // Buffered text is written out before the archiver starts, so the printed command line comes
  // before the archiver's own output.
  fflush(stdout);
  fflush(stderr);
  const char *program = static_cast<const char *>(vec_elementAt(args, 0));
  int status = zvdebug_run(program, args, 0);
  zvdebug_finish();
  vec_destroy(args);
  vec_destroy(words);
  // A negative status means that the run gave no exit status; the caller then sees 255.
  return status < 0 ? kNoStatus : status;
}
