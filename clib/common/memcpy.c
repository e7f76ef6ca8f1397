/* memcpy: copies n bytes from src to dst (the two must not overlap). */
#include <string.h>

void *memcpy(void *dst, const void *src, size_t n) {
  unsigned char *d = (unsigned char *)dst;
  const unsigned char *s = (const unsigned char *)src;
  for (; n != 0; --n) *d++ = *s++;
  return dst;
}
