/* zvlib.h: helpers shared by the library's sources; not a header for
   programs. */
#ifndef __ZVLIB_H
#define __ZVLIB_H

/* Skips white space and a sign at the start of a number: the first
   character after them; *negative tells whether the sign was a minus
   (zvsign.c). */
extern const char *__zv_sign(const char *, int *);

/* The scan of strtol and strtoul (strtoxl.c). */
extern unsigned long __zv_strtoxl(const char *, char **, int, int);

#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
/* The scan of strtoll and strtoull (strtoxll.c). */
extern unsigned long long __zv_strtoxll(const char *, char **, int, int);
#endif

#endif
