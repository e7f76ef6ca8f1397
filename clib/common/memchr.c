/* memchr: the first byte equal to c (as unsigned char) among the first n
   bytes of s, or NULL. */
#include <string.h>

void *memchr(const void *s, int c, size_t n) {
  const unsigned char *p = (const unsigned char *)s;
  unsigned char want = (unsigned char)c;
  for (; n != 0; --n, ++p)
    if (*p == want) return (void *)p;
  return NULL;
}
