// cmode: the compatibility language mode of a process.
//
// Each program takes the mode from its "--cmode=" option (cmode_set with the
// option's value) and tests it wherever the imitated dialect differs.  At
// most one mode is current; 0 means none.
#ifndef CMODE_H
#define CMODE_H

// The bit of each mode.
enum : unsigned {
  CMODE_MVN = 1u,       // "mvn": the legacy C dialect of this tool chain
  CMODE_ORLO = 2u,      // "orlo": the older KOR18 C compiler, traditional mode
  CMODE_ORLOE = 4u,     // "orloe": the older KOR18 C compiler, extended mode
  CMODE_ASMORA = 8u,    // "asmora": the older assembler's tool suite
  CMODE_LINKORA = 16u,  // "linkora": the older linker
  CMODE_LIBORA = 32u,   // "libora": the older librarian
  CMODE_UCX = 64u,      // "ucx": the UCX language (Unified C Exchange)
  CMODE_IAR = 128u,     // "iar": the IAR compiler's dialect
};

// One row of the mode table.
struct cmode_entry {
  const char *keyword;
  unsigned bit;
};

// Makes the mode whose keyword equals `keyword` (exact comparison) current
// and returns its bit.  An unknown keyword prints "Unknown cmode (...)",
// leaves no mode current and returns 0.
unsigned cmode_set(const char *keyword);

// The current mode's bit (0 for none).
unsigned cmode_get(void);

// True when the current mode's bit is among the low 8 bits of `mask`.
bool cmode_is(unsigned mask);

#endif
