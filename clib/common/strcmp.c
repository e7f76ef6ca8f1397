/* strcmp: compares two strings as unsigned char. */
#include <string.h>

int strcmp(const char *a, const char *b) {
  const unsigned char *p = (const unsigned char *)a;
  const unsigned char *q = (const unsigned char *)b;
  while (*p == *q && *p != '\0') {
    ++p;
    ++q;
  }
  if (*p == *q) return 0;
  return *p < *q ? -1 : 1;
}
