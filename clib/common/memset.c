/* memset: sets the first n bytes of s to c (as unsigned char). */
#include <string.h>

void *memset(void *s, int c, size_t n) {
  unsigned char *p = (unsigned char *)s;
  for (; n != 0; --n) *p++ = (unsigned char)c;
  return s;
}
