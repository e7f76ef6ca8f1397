// registry: data directories of the installation, the overrides the drivers
// set (device-pack roots, the C library variant), the path builder for data
// files, the language table and the version text and banner.
#ifndef ZV_REGISTRY_H
#define ZV_REGISTRY_H

// Data kinds: a directory name below the family root (version/kor, or the
// version directory when it has no "kor").
enum {
  REG_ROOT = 0,       // the root itself
  REG_BIN = 1,        // "bin" (override)
  REG_LIB = 2,        // "lib" (override; C library variant below it)
  REG_HELP = 3,       // "help"
  REG_INCLUDE = 4,    // "include" (override)
  REG_DAT = 5,        // "dat" (override)
  REG_SOURCES = 6,    // "sources" (override; C library variant below it)
  REG_RESOURCES = 7,  // "resources"
  REG_DOCS = 8,       // "docs"
  REG_STDINC = 10,    // include directory of the C library variant
};

// The directory of a data kind (interned), or NULL when no root is known.
const char *reg_instdir(int kind);

// Sets (or, with NULL, removes) the override root of kind 1, 2, 4, 5 or 6;
// the override is itself a family root (kind 5 becomes <dir>/dat).  Returns
// 1 when set or removed; 0 for other kinds or a directory that does not
// exist, with nothing changed.
int reg_set_path(int kind, const char *dir);

// The C library variant ("c90", "c99"); NULL unsets it.
void reg_set_c_stdlib(const char *name);
const char *reg_get_c_stdlib(void);

// An absolute name unchanged; otherwise the name joined to the directory of
// `kind`; NULL when that directory cannot be found.  Interned.
const char *reg_mkpath(int kind, const char *name);

// Language codes.
enum {
  LANG_GERMAN = 7,
  LANG_ENGLISH = 9,
  LANG_FRENCH = 12,
  LANG_NONE = 255,
};

// The code of a two-letter code or a language name (any case); 255 for none.
int lang_fromName(const char *name);
// "de" for 7, "fr" for 12, "en" for every other code.
const char *lang_code(int code);

// The version text "2.29" (interned).
const char *version_string(void);
// Writes the version block (product, component, version, build date,
// release, build number) to standard output.
void version_banner(void);

// Drops every override and the C library variant.  For tests.
void reg_reset(void);

#endif
