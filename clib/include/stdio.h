/* stdio.h: formatted output.  There are no files: the printf family and
   putchar and puts write through putch, a function the program supplies
   (for example one that sends the character to a serial port); sprintf
   and its kin write into a buffer.  The compiler checks the format of each
   call of printf, sprintf and snprintf against the arguments, and the
   driver builds a printf holding only the conversions the program's
   formats use. */
#ifndef __STDIO_H
#define __STDIO_H

#include <__zv_size.h>
#include <stdarg.h>

#define EOF (-1)

/* Supplied by the program: writes one character. */
extern void putch(char);

#pragma printf_check(printf) const
extern int printf(const char *, ...);
#pragma printf_check(sprintf) const
extern int sprintf(char *, const char *, ...);
extern int vprintf(const char *, va_list);
extern int vsprintf(char *, const char *, va_list);
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#pragma printf_check(snprintf) const
extern int snprintf(char *, size_t, const char *, ...);
extern int vsnprintf(char *, size_t, const char *, va_list);
#endif

extern int putchar(int);
extern int puts(const char *);

#endif
