// zv8ar: the archiver front end zv8-ar.
//
// zv8-ar gives the librarian an ar-style command line.  It decides from the
// words whether the library belongs to the KOR tool chain, and then starts
// libvor with the ar command letters turned into libvor's keys (-r or r
// becomes r, -t becomes s, -x becomes x ...), or to the ZEP family, and
// then starts the outside archiver zep-ar with the words unchanged.  It
// archives nothing itself: its exit status is the started program's.
#ifndef ZV_ZV8AR_H
#define ZV_ZV8AR_H

#include "gccopt.h"

struct vector;

struct Zv8arState {
  unsigned kind = KIND_NONE;  // KIND_ZEP for zep-ar, a KOR kind for libvor
  int verbose = 0;            // -v given so many times: print the command
};
extern Zv8arState zv8ar;

// The option table of zv8-ar, ended by a record with a null name.
const GccOption *zv8ar_option_table(void);

// The archiver the words are for: a KOR kind (libvor) or KIND_ZEP (zep-ar),
// from the device after --target or the first input file that tells.
unsigned zv8ar_choose(vector *words);

// The argument vector of the archiver: its full path, then the translated
// words.
vector *zv8ar_options_process(vector *words);

// The program's entry; returns the process exit status.
int zv8ar_main(int argc, char **argv);

#endif
