/*
 * Each declaration survives only if the predefined macros in its condition hold the expected
 * values.
 */
#include <q.h>
#if defined(_KOR18) && _ROMSIZE == 32768 && __STACK == __STACK_COMPILED
int rom = _ROMSIZE;
#endif
#if __SIZEOF_SHORT_LONG__ == 3 && __SIZEOF_DOUBLE__ == 3
long sizes_from_driver;
#endif
