/* strcpy: copies the string src, its null included, to dst. */
#include <string.h>

char *strcpy(char *dst, const char *src) {
  char *d = dst;
  while ((*d++ = *src++) != '\0') continue;
  return dst;
}
