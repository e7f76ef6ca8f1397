/* memmove: copies n bytes from src to dst; the two may overlap, so a copy
   to a higher address runs from the end. */
#include <string.h>

void *memmove(void *dst, const void *src, size_t n) {
  unsigned char *d = (unsigned char *)dst;
  const unsigned char *s = (const unsigned char *)src;
  if (d <= s) {
    for (; n != 0; --n) *d++ = *s++;
  } else {
    d += n;
    s += n;
    for (; n != 0; --n) *--d = *--s;
  }
  return dst;
}
