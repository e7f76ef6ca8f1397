/* ispunct: a printing character that is neither a space nor a letter or
   digit. */
#include <ctype.h>

int ispunct(int c) {
  unsigned u = (unsigned)c;
  return u - 33u < 94u && !(u - '0' < 10u) && !((u | 0x20u) - 'a' < 26u);
}
