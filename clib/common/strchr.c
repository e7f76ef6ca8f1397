/* strchr: the first c (as char) in s, the terminating null included, or
   NULL. */
#include <string.h>

char *strchr(const char *s, int c) {
  char want = (char)c;
  for (;; ++s) {
    if (*s == want) return (char *)s;
    if (*s == '\0') return NULL;
  }
}
