/* qsort: sorts an array in place, by heap sort: no recursion and no extra
   storage, in time n log n. */
#include <stdlib.h>

static void qsort_swap(unsigned char *a, unsigned char *b, size_t size) {
  for (; size != 0; --size) {
    unsigned char t = *a;
    *a++ = *b;
    *b++ = t;
  }
}

/* Moves the element at root down the heap of the first n elements until
   both its children are not greater. */
static void qsort_sift(unsigned char *base, size_t root, size_t n, size_t size,
                       int (*compar)(const void *, const void *)) {
  while (n >= 2 && root <= (n - 2) / 2) {
    size_t child = 2 * root + 1;
    if (child + 1 < n && compar(base + child * size, base + (child + 1) * size) < 0) ++child;
    if (compar(base + root * size, base + child * size) >= 0) return;
    qsort_swap(base + root * size, base + child * size, size);
    root = child;
  }
}

void qsort(void *base, size_t nmemb, size_t size, int (*compar)(const void *, const void *)) {
  unsigned char *b = (unsigned char *)base;
  size_t i;
  if (nmemb < 2 || size == 0) return;
  for (i = nmemb / 2; i != 0; --i) qsort_sift(b, i - 1, nmemb, size, compar);
  for (i = nmemb - 1; i != 0; --i) {
    qsort_swap(b, b + i * size, size);
    qsort_sift(b, 0, i, size, compar);
  }
}
