/* strpbrk: the first character of s that is in accept, or NULL. */
#include <string.h>

char *strpbrk(const char *s, const char *accept) {
  for (; *s != '\0'; ++s) {
    const char *a;
    for (a = accept; *a != '\0'; ++a)
      if (*a == *s) return (char *)s;
  }
  return NULL;
}
