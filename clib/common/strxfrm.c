/* strxfrm: in the "C" locale the transformed string is the string itself:
   copies it when it fits in n characters with its null, and returns its
   length in any case. */
#include <string.h>

size_t strxfrm(char *dst, const char *src, size_t n) {
  size_t len = strlen(src);
  if (len < n) strcpy(dst, src);
  return len;
}
