// The host builds of the C library (see CMakeLists.txt): the declarations
// of their functions under each build's prefix, in the host's types for
// the library's own (size_t is unsigned int in the library's headers).
#ifndef CLIB_HOST_H
#define CLIB_HOST_H

#include <cstdarg>
#include <string>

// Lets one host test program call two builds of the same C library side by side. Functions and
// errno get a prefix by token pasting, so that zv90_ and zv99_ symbols clash neither with each
// other nor with the host's own library. Division results come back by value in plain structs, and
// sizes are passed as unsigned. Text printed without a buffer leaves each build through a putch
// function that the tests supply, and the take functions hand over what has gathered there. The
// declarations must agree with the library's definitions, as C linkage checks no parameter types
// when linking.
struct ZvDiv {
  int quot;
  int rem;
};
// Long counterpart of ZvDiv. It is returned by value, so member order and types have to match what
// the library's ldiv returns, or quotient and remainder would be read from the wrong places.
struct ZvLdiv {
  long quot;
  long rem;
};
// Result of both zv99_lldiv and zv99_imaxdiv, since the widest integer type is taken to be long
// long here.
struct ZvLldiv {
  long long quot;
  long long rem;
};

using ZvCompare = int (*)(const void *, const void *);

// The functions both variants have.
#define ZV_CLIB_DECLARE(p)                                                     \
  extern "C" {                                                                 \
  extern int p##errno;                                                         \
  int p##printf(const char *, ...);                                            \
  int p##sprintf(char *, const char *, ...);                                   \
  int p##vprintf(const char *, va_list);                                       \
  int p##vsprintf(char *, const char *, va_list);                              \
  int p##putchar(int);                                                         \
  int p##puts(const char *);                                                   \
  int p##isalnum(int);                                                         \
  int p##isalpha(int);                                                         \
  int p##iscntrl(int);                                                         \
  int p##isdigit(int);                                                         \
  int p##isgraph(int);                                                         \
  int p##islower(int);                                                         \
  int p##isprint(int);                                                         \
  int p##ispunct(int);                                                         \
  int p##isspace(int);                                                         \
  int p##isupper(int);                                                         \
  int p##isxdigit(int);                                                        \
  int p##tolower(int);                                                         \
  int p##toupper(int);                                                         \
  void *p##memchr(const void *, int, unsigned);                                \
  int p##memcmp(const void *, const void *, unsigned);                         \
  void *p##memcpy(void *, const void *, unsigned);                             \
  void *p##memmove(void *, const void *, unsigned);                            \
  void *p##memset(void *, int, unsigned);                                      \
  char *p##strcat(char *, const char *);                                       \
  char *p##strchr(const char *, int);                                          \
  int p##strcmp(const char *, const char *);                                   \
  int p##strcoll(const char *, const char *);                                  \
  char *p##strcpy(char *, const char *);                                       \
  unsigned p##strcspn(const char *, const char *);                             \
  char *p##strerror(int);                                                      \
  unsigned p##strlen(const char *);                                            \
  char *p##strncat(char *, const char *, unsigned);                            \
  int p##strncmp(const char *, const char *, unsigned);                        \
  char *p##strncpy(char *, const char *, unsigned);                            \
  char *p##strpbrk(const char *, const char *);                                \
  char *p##strrchr(const char *, int);                                         \
  unsigned p##strspn(const char *, const char *);                              \
  char *p##strstr(const char *, const char *);                                 \
  char *p##strtok(char *, const char *);                                       \
  unsigned p##strxfrm(char *, const char *, unsigned);                         \
  double p##atof(const char *);                                                \
  int p##atoi(const char *);                                                   \
  long p##atol(const char *);                                                  \
  double p##strtod(const char *, char **);                                     \
  long p##strtol(const char *, char **, int);                                  \
  unsigned long p##strtoul(const char *, char **, int);                        \
  int p##rand(void);                                                           \
  void p##srand(unsigned);                                                     \
  void *p##bsearch(const void *, const void *, unsigned, unsigned, ZvCompare); \
  void p##qsort(void *, unsigned, unsigned, ZvCompare);                        \
  int p##abs(int);                                                             \
  long p##labs(long);                                                          \
  ZvDiv p##div(int, int);                                                      \
  ZvLdiv p##ldiv(long, long);                                                  \
  }

// Each expansion declares a full set of names, for example zv90_strtol and zv90_errno. The errno
// variables are separate, so a test has to clear and read the one whose prefix matches the
// function it calls.
ZV_CLIB_DECLARE(zv90_)
ZV_CLIB_DECLARE(zv99_)

// The C99 variant's own.
extern "C" {
// The size counts the terminating zero: with size 5, "hello world" is stored as "hell". The result
// is the length of the whole text, 11 here, whatever was cut.
int zv99_snprintf(char *, unsigned, const char *, ...);
// The same contract as zv99_snprintf, with the arguments already gathered in a va_list that the
// caller starts and ends.
int zv99_vsnprintf(char *, unsigned, const char *, va_list);
int zv99_isblank(int);
long long zv99_atoll(const char *);
// Sets the end pointer to the first character not taken, and reports overflow by the nearest limit
// together with ERANGE in zv99_errno.
long long zv99_strtoll(const char *, char **, int);
unsigned long long zv99_strtoull(const char *, char **, int);
// Returns float, unlike strtod, so its results are compared with float constants.
float zv99_strtof(const char *, char **);
long long zv99_llabs(long long);
ZvLldiv zv99_lldiv(long long, long long);
long long zv99_imaxabs(long long);
ZvLldiv zv99_imaxdiv(long long, long long);
long long zv99_strtoimax(const char *, char **, int);
// A minus sign is accepted and the value wraps: "-1" gives the largest 64-bit number.
unsigned long long zv99_strtoumax(const char *, char **, int);

// The tailored printf builds.
int zvt90_sprintf(char *, const char *, ...);
// Bounded like zv99_snprintf, but to be called just with the conversions, flags and lengths that
// this build was tailored for.
int zvt99_snprintf(char *, unsigned, const char *, ...);
}

// What the library's printf and putchar wrote through putch since the last
// call (each variant has its own putch).
std::string takePutch90();
// Taking also empties the store, so a test calls this once beforehand to drop earlier output and
// once afterwards to get its own.
std::string takePutch99();

#endif
