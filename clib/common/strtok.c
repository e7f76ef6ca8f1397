/* strtok: splits a string into tokens separated by characters of delim.
   The first call names the string; later calls with NULL go on where the
   last one stopped. */
#include <string.h>

static char *strtok_next;

char *strtok(char *s, const char *delim) {
  char *token;
  if (s == NULL) s = strtok_next;
  if (s == NULL) return NULL;
  s += strspn(s, delim);
  if (*s == '\0') {
    strtok_next = NULL;
    return NULL;
  }
  token = s;
  s += strcspn(s, delim);
  if (*s == '\0') {
    strtok_next = NULL;
  } else {
    *s = '\0';
    strtok_next = s + 1;
  }
  return token;
}
