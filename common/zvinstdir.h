// zvinstdir: where the installation is.  No program searches PATH: each
// finds the installation from the location of its own executable, which
// lives in <version>/bin, <version>/kor/bin or <version>/kor-as/bin.
#ifndef ZV_ZVINSTDIR_H
#define ZV_ZVINSTDIR_H

// Directory kinds of the installation.
enum {
  ZVINSTDIR_FIRST = 0,
  ZVINSTDIR_INSTALL = 0,  // the installation directory (parent of the version directory)
  ZVINSTDIR_VERSION = 1,  // the version directory
  ZVINSTDIR_BIN = 2,      // version/bin
  ZVINSTDIR_DOCS = 3,     // version/docs
  ZVINSTDIR_INCLUDE = 4,  // version/include
  ZVINSTDIR_ETC = 5,      // version/etc
  ZVINSTDIR_KOR = 6,      // version/kor, the KOR family root
  ZVINSTDIR_ZEP = 7,      // version/zep
  ZVINSTDIR_ASMORAX = 8,  // version/asmorax
  ZVINSTDIR_KORAS = 9,    // version/kor-as
  ZVINSTDIR_LAST = 10,
};

// The directory of `kind` (interned), or NULL when the installation cannot
// be found.  The discovery is retried on each call until it succeeds.
const char *zvinstdir(int kind);

// Takes `path` as the version directory and its parent as the installation
// directory: 0 on success, 1 when the path or its parent does not exist.
int zvinstdir_set(const char *path);

// Forgets the directories found or set, so that the next call discovers
// them again.  For tests.
void zvinstdir_reset(void);

#endif
