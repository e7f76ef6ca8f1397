/* strlen: the number of characters before the terminating null. */
#include <string.h>

size_t strlen(const char *s) {
  const char *p = s;
  while (*p != '\0') ++p;
  return (size_t)(p - s);
}
