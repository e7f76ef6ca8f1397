/* isxdigit: a hexadecimal digit. */
#include <ctype.h>

int isxdigit(int c) {
  unsigned u = (unsigned)c;
  return u - '0' < 10u || (u | 0x20u) - 'a' < 6u;
}
