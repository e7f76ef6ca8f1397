// registry: data directories below the family root, the drivers'
// overrides, the path builder for data files, the language table and the
// version banner.
#include "registry.h"

#include "alert.h"
#include "osdep.h"
#include "stringcache.h"
#include "zvinstdir.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include <string>

#ifndef ZV_VERSION_TEXT
// Turns a data kind or file name into a path below the installation's family root, and holds the
// language lookup and the version output. Path requests run through reg_instdir, which takes an
// override root if one is set and otherwise the installation's own directory; reg_mkpath joins a
// name to that result. The overrides and the library variant are global state, so a setter affects
// just the lookups made after it.
#define ZV_VERSION_TEXT "2.29"
#endif

namespace {

const int kKinds = 11;
// Indexed by data kind. The last two slots hold no name: reg_instdir refuses kind 9 and answers
// REG_STDINC (10) before it reads this table.
const char *const kKindNames[kKinds] = {
    "", "bin", "lib", "help", "include", "dat", "sources", "resources", "docs", nullptr, nullptr,
};

// Override roots of the kinds 1, 2, 4, 5 and 6.
const char *overrides[kKinds] = {};
const char *cStdlib = nullptr;

bool hasOverride(int kind) { return kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 6; }

struct Language {
  int code;
  const char *names;  // separated by ";"
  const char *twoLetter;
};

const Language kLanguages[] = {
    {LANG_GERMAN, "German;Deutsch", "de"},
    {LANG_ENGLISH, "English", "en"},
    {LANG_FRENCH, "French;Francais", "fr"},
    {LANG_NONE, "English", "en"},
};

// The build's date and stamp: given by the build, else the compiler's.
const char *buildDate(void) {
#ifdef ZV_BUILD_DATE
  return ZV_BUILD_DATE;
#else
  return __DATE__;
#endif
}

const char *buildStamp(void) {
#ifdef ZV_BUILD_STAMP
  return ZV_BUILD_STAMP;
#else
  // __DATE__ is "Mmm dd yyyy", __TIME__ "hh:mm:ss".
  static char stamp[32];
  // The stamp is built on the first call and kept in the static buffer for later ones.
  if (!stamp[0]) {
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char *date = __DATE__;
    const char *time = __TIME__;
    const char *m = strstr(months, std::string(date, 3).c_str());
    // Month names are three letters long, so "Mar" is found at offset 6 and 6 / 3 + 1 gives 3.
    int month = m ? static_cast<int>(m - months) / 3 + 1 : 0;
    // A one-digit day is padded with a blank, which counts as a tens digit of 0.
    int day = ((date[4] == ' ' ? 0 : date[4] - '0') * 10 + (date[5] - '0')) % 100;
    snprintf(stamp, sizeof stamp, "%.4s%02d%02d%.2s%.2s%.2s", date + 7, month, day, time, time + 3,
             time + 6);
  }
  return stamp;
#endif
}

}  // namespace

const char *reg_instdir(int kind) {
  if (kind < 0 || kind >= kKinds || kind == 9) return nullptr;
  // With no library variant there is nothing to append, so the plain include directory is used.
  if (kind == REG_STDINC && !cStdlib) kind = REG_INCLUDE;
  // REG_STDINC has no override slot of its own and follows the one for REG_INCLUDE.
  int overrideKind = kind == REG_STDINC ? REG_INCLUDE : kind;
  const char *base = hasOverride(overrideKind) ? overrides[overrideKind] : nullptr;
  if (!base) {
    const char *kor = zvinstdir(ZVINSTDIR_KOR);
    base = (kor && osdep_isDir(kor)) ? kor : zvinstdir(ZVINSTDIR_VERSION);
    if (!base) return nullptr;
    if (kind == REG_ROOT) return base;
  }
  if (kind == REG_STDINC) return cache_joinPath(cache_joinPath(base, "include"), cStdlib);
  const char *dir = cache_joinPath(base, kKindNames[kind]);
  // With the variant "c99", REG_LIB below a root R gives R/lib/c99, while REG_BIN stays R/bin.
  if (cStdlib && (kind == REG_LIB || kind == REG_SOURCES)) dir = cache_joinPath(dir, cStdlib);
  return dir;
}

int reg_set_path(int kind, const char *dir) {
  if (!hasOverride(kind)) return 0;
  if (!dir) {
    overrides[kind] = nullptr;
    return 1;
  }
  // Both checks come before the store, so a refused directory leaves an earlier override in force.
  if (!osdep_exists(dir)) {
    ALERT_TRACE("Path does not exist: \"%s\"", dir);
    return 0;
  }
  if (!osdep_isDir(dir)) {
    ALERT_TRACE("Path is not a directory: \"%s\"", dir);
    return 0;
  }
  overrides[kind] = cache_string(dir);
  return 1;
}

void reg_set_c_stdlib(const char *name) { cStdlib = name ? cache_string(name) : nullptr; }

const char *reg_get_c_stdlib(void) { return cStdlib; }

const char *reg_mkpath(int kind, const char *name) {
  if (!name) return nullptr;
  if (osdep_isAbsolute(name)) return cache_string(name);
  const char *dir = reg_instdir(kind);
  if (!dir) return nullptr;
  return cache_joinPath(dir, name);
}

void reg_reset(void) {
  for (const char *&o : overrides) o = nullptr;
  cStdlib = nullptr;
}

// Tries the rows in order and compares whole names: for "Deutsch" the length 7 rules out "German"
// (6), then the part after the ";" matches and gives 7. "en" meets the LANG_ENGLISH row first and
// gives 9. An empty name matches nothing, since no listed name is empty.
int lang_fromName(const char *name) {
  if (!name) return LANG_NONE;
  for (const Language &l : kLanguages) {
    if (!strcasecmp(name, l.twoLetter)) return l.code;
    const char *p = l.names;
    while (*p) {
      const char *end = strchr(p, ';');
      size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
      if (strlen(name) == n && !strncasecmp(name, p, n)) return l.code;
      p += n;
      if (*p == ';') ++p;
    }
  }
  return LANG_NONE;
}

const char *lang_code(int code) {
  if (code == LANG_GERMAN) return "de";
  if (code == LANG_FRENCH) return "fr";
  return "en";
}

const char *version_string(void) { return cache_string(ZV_VERSION_TEXT); }

void version_banner(void) {
  printf("\n");
  printf("Product:\t%s\n", "ZV8");
  printf("Component:\t%s\n", alert_component());
  printf("Version:\t%s \n", version_string());
  printf("Build date:\t%s\n", buildDate());
  printf("Release:\t%s\n", "");
  printf("Build number:\t%s\n", buildStamp());
}
