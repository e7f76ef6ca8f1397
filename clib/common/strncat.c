/* strncat: appends at most n characters of src to the string dst, and
   always a terminating null. */
#include <string.h>

char *strncat(char *dst, const char *src, size_t n) {
  char *d = dst;
  while (*d != '\0') ++d;
  for (; n != 0 && *src != '\0'; --n) *d++ = *src++;
  *d = '\0';
  return dst;
}
