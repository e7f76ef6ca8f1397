/* stdlib.h: general utilities.  There is no heap and no environment:
   malloc, getenv and system are not provided.  abort and exit stop the
   program in an endless loop. */
#ifndef __STDLIB_H
#define __STDLIB_H

#include <__zv_size.h>

#ifndef __ZV_WCHAR_T
#define __ZV_WCHAR_T
/* stddef.h uses the same guard macro, so a program may include both headers without a repeated
   typedef, which C before C11 does not allow. */
typedef unsigned short wchar_t;
#endif

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
/* This equals INT_MAX, so arithmetic on a result of rand can overflow int: 20000 * 2 is already
   out of range. Convert to long first. */
#define RAND_MAX 32767
#define MB_CUR_MAX 1

typedef struct {
  int quot;
  int rem;
} div_t;

typedef struct {
  long quot;
  long rem;
} ldiv_t;

extern double atof(const char *);
extern int atoi(const char *);
extern long atol(const char *);
extern double strtod(const char *, char **);
extern long strtol(const char *, char **, int);
extern unsigned long strtoul(const char *, char **, int);

extern int rand(void);
extern void srand(unsigned int);

extern void abort(void);
extern void exit(int);

/* The comparison result is a 16-bit int, so a callback that subtracts can overflow: 30000 -
   (-30000) is 60000, which does not fit. Compare with < and > instead. bsearch also needs the
   array sorted by the same order. */
extern void *bsearch(const void *, const void *, size_t, size_t,
                     int (*)(const void *, const void *));
extern void qsort(void *, size_t, size_t, int (*)(const void *, const void *));

extern int abs(int);
extern long labs(long);
extern div_t div(int, int);
extern ldiv_t ldiv(long, long);

#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
typedef struct {
  long long quot;
  long long rem;
} lldiv_t;

extern long long atoll(const char *);
extern float strtof(const char *, char **);
extern long double strtold(const char *, char **);
extern long long strtoll(const char *, char **, int);
extern unsigned long long strtoull(const char *, char **, int);
extern void _Exit(int);
extern long long llabs(long long);
extern lldiv_t lldiv(long long, long long);
#endif

#endif
