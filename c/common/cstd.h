// cstd: the C standard a process reads its sources by.
//
// The preprocessor and the parser read C90 unless the program that links
// them selects C99 (the C99 front end does, before either starts).  The
// setting is process-wide, like the compatibility mode of cmode.h, so that
// the preprocessor and the parser of one process always agree.
#ifndef CSTD_H
#define CSTD_H

#include <cstdint>

enum CStd : uint8_t {
  CSTD_C90 = 0,
  CSTD_C99 = 1,
};

struct CStdState {
  CStd std = CSTD_C90;
};
extern CStdState cstd_state;

inline void cstd_set(CStd std) { cstd_state.std = std; }
inline CStd cstd_get(void) { return cstd_state.std; }
// True while sources are read as C99.
inline bool cstd_c99(void) { return cstd_state.std == CSTD_C99; }

#endif
