/* string.h: string and memory functions. */
#ifndef __STRING_H
#define __STRING_H

#include <__zv_size.h>

/* size_t has 16 bits, so a wider count is reduced modulo 65536: a long 65536 passed here becomes
   0. */
extern void *memchr(const void *, int, size_t);
extern int memcmp(const void *, const void *, size_t);
/* The two areas must not overlap; memmove takes that case. */
extern void *memcpy(void *, const void *, size_t);
extern void *memmove(void *, const void *, size_t);
extern void *memset(void *, int, size_t);
extern char *strcat(char *, const char *);
extern char *strchr(const char *, int);
extern int strcmp(const char *, const char *);
extern int strcoll(const char *, const char *);
extern char *strcpy(char *, const char *);
extern size_t strcspn(const char *, const char *);
extern char *strerror(int);
extern size_t strlen(const char *);
extern char *strncat(char *, const char *, size_t);
extern int strncmp(const char *, const char *, size_t);
/* A source as long as the count or longer leaves no terminating 0 in the destination. */
extern char *strncpy(char *, const char *, size_t);
extern char *strpbrk(const char *, const char *);
extern char *strrchr(const char *, int);
extern size_t strspn(const char *, const char *);
extern char *strstr(const char *, const char *);
/* It writes into the string and keeps its place between calls, so two scans cannot be interleaved. */
extern char *strtok(char *, const char *);
extern size_t strxfrm(char *, const char *, size_t);

#endif
