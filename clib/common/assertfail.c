/* __assertfail: reports a failed assertion of assert.h through putch as
   "Assertion failed: <expression>, file <file>, line <line>" and stops the
   program. */
#include <stdio.h>
#include <stdlib.h>

static void assert_text(const char *s) {
  for (; *s != '\0'; ++s) putch(*s);
}

int __assertfail(const char *expr, const char *file, int line) {
  char digits[sizeof(int) * 3];
  int n = 0;
  unsigned int u = (unsigned int)line;
  assert_text("Assertion failed: ");
  assert_text(expr);
  assert_text(", file ");
  assert_text(file);
  assert_text(", line ");
  do {
    digits[n++] = (char)('0' + u % 10);
    u /= 10;
  } while (u != 0 && n < (int)sizeof digits);
  while (n > 0) putch(digits[--n]);
  putch('\n');
  abort();
  return 0;
}
