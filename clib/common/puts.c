/* puts: writes a string and a line end through putch. */
#include <stdio.h>

int puts(const char *s) {
  for (; *s != '\0'; ++s) putch(*s);
  putch('\n');
  return 0;
}
