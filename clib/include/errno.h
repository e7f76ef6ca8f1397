/* errno.h: error numbers set by the library functions. */
#ifndef __ERRNO_H
#define __ERRNO_H

extern int errno;

#define EDOM 33
#define ERANGE 34
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#define EILSEQ 84
#endif

#endif
