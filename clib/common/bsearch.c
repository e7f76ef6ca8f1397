/* bsearch: an element equal to key in an array sorted by compar, or
   NULL. */
#include <stdlib.h>

void *bsearch(const void *key, const void *base, size_t nmemb, size_t size,
              int (*compar)(const void *, const void *)) {
  const unsigned char *lo = (const unsigned char *)base;
  while (nmemb != 0) {
    size_t half = nmemb / 2;
    const unsigned char *mid = lo + half * size;
    int c = compar(key, mid);
    if (c == 0) return (void *)mid;
    if (c > 0) {
      lo = mid + size;
      nmemb -= half + 1;
    } else {
      nmemb = half;
    }
  }
  return NULL;
}
