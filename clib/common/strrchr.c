/* strrchr: the last c (as char) in s, the terminating null included, or
   NULL. */
#include <string.h>

char *strrchr(const char *s, int c) {
  char want = (char)c;
  const char *found = NULL;
  for (;; ++s) {
    if (*s == want) found = s;
    if (*s == '\0') return (char *)found;
  }
}
