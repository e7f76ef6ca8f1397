/* stddef.h: common definitions.  On this target int is 16 bits; object
   sizes and pointer differences fit an int. */
#ifndef __STDDEF_H
#define __STDDEF_H

#include <__zv_size.h>

#ifndef __ZV_WCHAR_T
#define __ZV_WCHAR_T
typedef unsigned short wchar_t;
#endif

typedef int ptrdiff_t;

/* The compiler folds this at run time only: it cannot stand where a
   constant expression is required (an array size, a static initialiser). */
#define offsetof(type, member) ((size_t) & (((type *)0)->member))

#endif
