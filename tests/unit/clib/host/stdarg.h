/* stdarg.h for the host builds of the C library: the host compiler's own
   variable arguments in place of the target's built-in functions. */
#ifndef __STDARG_H
#define __STDARG_H

typedef __builtin_va_list va_list;
#define va_start(ap, last) __builtin_va_start(ap, last)
#define va_arg(ap, type) __builtin_va_arg(ap, type)
#define va_end(ap) __builtin_va_end(ap)
#define va_copy(dest, src) __builtin_va_copy(dest, src)

#endif
