/* stdarg.h: variable arguments.  A va_list points into the arguments of
   the variadic function; the compiler's built-in functions __va_start and
   __va_arg give the address of the first variable argument and step over
   one argument of the type named. */
#ifndef __STDARG_H
#define __STDARG_H

typedef void *va_list;

#pragma intrinsic(__va_start)
extern void *__va_start(void);
#pragma intrinsic(__va_arg)
extern void *__va_arg(void *, ...);

#define va_start(ap, last) ((ap) = __va_start())
#define va_arg(ap, type) (*(type *)__va_arg((ap), *(type *)0))
#define va_end(ap) ((ap) = 0)

#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#define va_copy(dest, src) ((dest) = (src))
#endif

#endif
