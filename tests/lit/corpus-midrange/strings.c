/* The string and memory functions of kor-stdlib, a small sprintf into a
   buffer and a printf through putch (the driver tailors printf to the
   formats the program uses): copies, lengths, comparisons, searches, and
   %d, %u, %x, %s and %c.  The host's printf writes to its output, so there
   it is formatted by vsnprintf and handed to putch.
RUN: %runc-2a08 %s
RUN: %runc-zv8cc %s
RESULT: buf line len cmp1 cmp2 cmp3 pos count out n printed
*/
#include <stdint.h>
#include <stdio.h>
#include <string.h>

volatile char buf[16];
volatile char line[24];
volatile uint8_t len, pos;
volatile int8_t cmp1, cmp2, cmp3;
volatile int16_t count;
volatile int16_t seed = -1234;
volatile char out[12];
volatile uint8_t n;
volatile int16_t printed;
volatile uint16_t v = 513;

void putch(char c) {
  if (n < sizeof out) out[n++] = c;
}

#ifndef __ZV8
#include <stdarg.h>
static int putch_printf(const char *fmt, ...) {
  char text[sizeof out + 1];
  va_list ap;
  int i, r;
  va_start(ap, fmt);
  r = vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  for (i = 0; i < r && text[i] != '\0'; i++) putch(text[i]);
  return r;
}
#define PRINTF putch_printf
#else
#define PRINTF printf
#endif

static void keep(volatile char *to, const char *from, uint8_t n) {
  uint8_t i;
  for (i = 0; i < n; i++) to[i] = from[i];
}

int main(void) {
  char work[24];
  char *p;
  memset(work, '.', sizeof work);
  strcpy(work, "abc");
  strcat(work, "defg");
  len = (uint8_t)strlen(work);
  cmp1 = (int8_t)(strcmp(work, "abcdefg") == 0);
  cmp2 = (int8_t)(strncmp(work, "abd", 3) < 0);
  cmp3 = (int8_t)(memcmp(work, "abcX", 4) > 0);
  p = strchr(work, 'e');
  pos = p != 0 ? (uint8_t)(p - work) : 0xFF;
  keep(buf, work, sizeof buf);
  memset(work, '.', sizeof work);
  count = (int16_t)sprintf(work, "%d|%u|%x|%s%c", seed, 40000u, 0xbeefu, "ok", '!');
  keep(line, work, sizeof line);
  printed = (int16_t)PRINTF("v=%u %c\n", v, 'x');
  return 0;
}
