/* ctype.h: character classes of the "C" locale (ASCII).  Each function
   takes an int whose value is EOF or representable as unsigned char. */
#ifndef __CTYPE_H
#define __CTYPE_H

extern int isalnum(int);
extern int isalpha(int);
extern int iscntrl(int);
extern int isdigit(int);
extern int isgraph(int);
extern int islower(int);
extern int isprint(int);
extern int ispunct(int);
extern int isspace(int);
extern int isupper(int);
extern int isxdigit(int);
extern int tolower(int);
extern int toupper(int);
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
extern int isblank(int);
#endif

#endif
