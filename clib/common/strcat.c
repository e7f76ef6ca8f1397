/* strcat: appends src to the string dst. */
#include <string.h>

char *strcat(char *dst, const char *src) {
  char *d = dst;
  while (*d != '\0') ++d;
  while ((*d++ = *src++) != '\0') continue;
  return dst;
}
