/* strncpy: copies at most n characters of src to dst and fills the rest
   of the n with nulls; dst is not terminated when src has n characters or
   more. */
#include <string.h>

char *strncpy(char *dst, const char *src, size_t n) {
  char *d = dst;
  for (; n != 0 && *src != '\0'; --n) *d++ = *src++;
  for (; n != 0; --n) *d++ = '\0';
  return dst;
}
