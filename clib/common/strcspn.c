/* strcspn: the length of the leading part of s made of characters not in
   reject. */
#include <string.h>

size_t strcspn(const char *s, const char *reject) {
  size_t n = 0;
  for (; s[n] != '\0'; ++n) {
    const char *r;
    for (r = reject; *r != '\0'; ++r)
      if (*r == s[n]) return n;
  }
  return n;
}
