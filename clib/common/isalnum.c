/* isalnum: a letter or a decimal digit.  The tests work on the value as
   unsigned, which puts EOF far out of every range. */
#include <ctype.h>

int isalnum(int c) {
  unsigned u = (unsigned)c;
  return u - '0' < 10u || (u | 0x20u) - 'a' < 26u;
}
