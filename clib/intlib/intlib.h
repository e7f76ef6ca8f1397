/* intlib.h: the integer types of the run-time routines, of the same widths
   on the target and in the host build that tests them, and the loops the
   routines share; not a header for programs.

   The floating-point routines compute on bit patterns: a 32-bit float is
   an IEEE-754 single in a zv_u32, a 24-bit float its upper 24 bits in a
   zv_u24 (sign in bit 23, the exponent in bits 15 to 22, a 15-bit
   mantissa below).  They take and give the build's floating types of
   those sizes (zv_ft, zv_fl), so that the calls the code generator makes
   pass floating values as they are; no routine does floating arithmetic
   of the compiler's own, which would call the routines again. */
#ifndef __INTLIB_H
#define __INTLIB_H

#ifdef ZV_INTLIB_HOST
#include <stdint.h>
typedef uint8_t zv_u8;
typedef int8_t zv_s8;
typedef uint16_t zv_u16;
typedef int16_t zv_s16;
typedef uint32_t zv_u24;
typedef int32_t zv_s24;
typedef uint32_t zv_u32;
typedef int32_t zv_s32;
typedef uint64_t zv_u64;
typedef int64_t zv_s64;
/* The host holds a 24-bit value in 32 bits: wrap it to 24. */
#define ZV_W24(x) ((zv_u24)((x)&0xFFFFFFUL))
#define ZV_S24(x) ((zv_s24)(((zv_u32)(x)&0xFFFFFFUL) ^ 0x800000UL) - (zv_s24)0x800000L)
#define ZV_HAVE64 1
#else
typedef unsigned char zv_u8;
typedef signed char zv_s8;
typedef unsigned int zv_u16;
typedef int zv_s16;
typedef __uint24 zv_u24;
typedef __int24 zv_s24;
typedef unsigned long zv_u32;
typedef long zv_s32;
#define ZV_W24(x) ((zv_u24)(x))
#define ZV_S24(x) ((zv_s24)(x))
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
typedef unsigned long long zv_u64;
typedef long long zv_s64;
#define ZV_HAVE64 1
#endif
#endif

/* The floating type of 24 bits and of 32 bits in this build (float or
   double, by the sizes the driver was given).  A build without one (where
   no program calls those routines) and the host build use the bit
   pattern's own type.  On the mid-range and baseline cores one library of
   32-bit doubles serves programs with 24- and with 32-bit floats, so there
   a 4-byte type is double first, as the code generator declares the
   routines (it is built with 24-bit floats and 32-bit doubles). */
#if defined(__SIZEOF_FLOAT__) && __SIZEOF_FLOAT__ == 3 && !defined(ZV_INTLIB_HOST)
typedef float zv_ft;
#elif defined(__SIZEOF_DOUBLE__) && __SIZEOF_DOUBLE__ == 3 && !defined(ZV_INTLIB_HOST)
typedef double zv_ft;
#else
typedef zv_u24 zv_ft;
#endif
#if (defined(_KOR12) || defined(_KOR14) || defined(_KOR14E) || defined(_KOR14EX)) && \
    defined(__SIZEOF_DOUBLE__) && __SIZEOF_DOUBLE__ == 4 && !defined(ZV_INTLIB_HOST)
typedef double zv_fl;
#elif defined(__SIZEOF_FLOAT__) && __SIZEOF_FLOAT__ == 4 && !defined(ZV_INTLIB_HOST)
typedef float zv_fl;
#elif defined(__SIZEOF_DOUBLE__) && __SIZEOF_DOUBLE__ == 4 && !defined(ZV_INTLIB_HOST)
typedef double zv_fl;
#else
typedef zv_u32 zv_fl;
#endif
/* A float and its bits. */
typedef union {
  zv_ft f;
  zv_u24 u;
} zv_ftbits;
typedef union {
  zv_fl f;
  zv_u32 u;
} zv_flbits;

/* A value of a type at least as wide as the target's, unchanged. */
#define ZV_SAME(x) (x)

/* Byte k of an unsigned value, and the 16-bit product of two bytes (one
   8x8 multiply of the hardware). */
#define ZV_B(x, k) ((zv_u8)((x) >> (8 * (k))))
#define ZV_P(x, y) ((zv_u16)((zv_u16)(x) * (y)))

/* Wraps a variable changed in place to its width by W: only the host
   build holds a 24-bit value in a wider type; on the target the variable
   already has its width, and the statement is empty. */
#ifdef ZV_INTLIB_HOST
#define ZV_WRAP(W, x) ((x) = W(x))
#else
#define ZV_WRAP(W, x)
#endif

/* The product of a and b in the unsigned type T into p, by shift and
   add; a and b are used up.  W wraps a value to the type's width. */
#define ZV_UMUL(T, W, a, b, p)            \
  do {                                    \
    (p) = 0;                              \
    while (a) {                           \
      if ((a)&1) (p) = W((T)((p) + (b))); \
      (b) = W((T)((b) << 1));             \
      (a) >>= 1;                          \
    }                                     \
  } while (0)

/* Divides a by b in the BITS-bit unsigned type T, by shift and subtract:
   a becomes the quotient and r the remainder.  After k steps the
   remainder is below 2^k, so its shift never carries out of the type.  A
   divisor of 0 gives the quotient with every bit set and the remainder a,
   as the inline byte and word divisions of the code generator do.  The
   top bit of a moves into r by a test of that bit, not by a shift over
   the whole width, and every step changes the variables in place. */
#define ZV_UDIVMOD(T, BITS, W, a, b, r)         \
  do {                                          \
    zv_u8 zv_n = (BITS);                        \
    (r) = 0;                                    \
    do {                                        \
      (r) <<= 1;                                \
      ZV_WRAP(W, r);                            \
      if ((a) & ((T)1 << ((BITS)-1))) (r) |= 1; \
      (a) <<= 1;                                \
      ZV_WRAP(W, a);                            \
      if ((r) >= (b)) {                         \
        (r) -= (b);                             \
        ZV_WRAP(W, r);                          \
        (a) |= 1;                               \
      }                                         \
    } while (--zv_n);                           \
  } while (0)

/* The body of a signed division or remainder in the signed type S over
   its unsigned type U: the magnitudes are divided and the sign put back
   (the quotient negative when the signs differ, the remainder with the
   dividend's sign).  X wraps a signed result to the width.  MOD selects
   the remainder. */
#define ZV_SDIVMOD(S, U, BITS, W, X, a, b, MOD) \
  do {                                          \
    U zv_a = (U)(a), zv_b = (U)(b), zv_r;       \
    zv_u8 zv_qneg = 0, zv_rneg = 0;             \
    if ((a) < 0) {                              \
      zv_a = W((U)(0 - zv_a));                  \
      zv_qneg = zv_rneg = 1;                    \
    }                                           \
    if ((b) < 0) {                              \
      zv_b = W((U)(0 - zv_b));                  \
      zv_qneg ^= 1;                             \
    }                                           \
    ZV_UDIVMOD(U, BITS, W, zv_a, zv_b, zv_r);   \
    if (MOD) {                                  \
      if (zv_rneg) zv_r = W((U)(0 - zv_r));     \
      return X((S)zv_r);                        \
    }                                           \
    if (zv_qneg) zv_a = W((U)(0 - zv_a));       \
    return X((S)zv_a);                          \
  } while (0)

/* The shared floating-point steps (fp*.c).  m is a mantissa with its
   leading one at bit 29 and six guard bits below the 24-bit IEEE field
   (bit 0 sticky); frac is the number of mantissa bits kept: 23 for a
   32-bit float, 15 for a 24-bit float.  Every result is a 32-bit pattern
   whose low 23 - frac mantissa bits are 0. */
extern zv_u32 __zv_fpround(zv_u8 sign, zv_s16 exp, zv_u32 m, zv_u8 frac);
extern zv_u32 __zv_fpadd(zv_u32 a, zv_u32 b, zv_u8 frac);
extern zv_u32 __zv_fpmul(zv_u32 a, zv_u32 b, zv_u8 frac);
extern zv_u32 __zv_fpdiv(zv_u32 a, zv_u32 b, zv_u8 frac);
extern zv_u8 __zv_fpge(zv_u32 a, zv_u32 b);
extern zv_u32 __zv_fptol(zv_u32 a);
extern zv_u32 __zv_fpfromu(zv_u32 mag, zv_u8 neg, zv_u8 frac);
#ifdef ZV_HAVE64
extern zv_u32 __zv_fpfromu64(zv_u64 mag, zv_u8 neg, zv_u8 frac);
#endif

/* The body of the float of an integer given by its unsigned magnitude mag
   (a variable of its own width, used up) and its sign, rounded to
   nearest, ties to even: mag is shifted until its leading one is at bit
   29, every bit shifted out kept in the sticky bit 0, and rounded. */
#define ZV_FPFROMU(mag, neg, frac)                             \
  do {                                                         \
    zv_s16 zv_exp = 127 + 29;                                  \
    if (!(mag)) return 0;                                      \
    while ((mag) >> 30) {                                      \
      (mag) = ((mag) >> 1) | ((mag)&1);                        \
      ++zv_exp;                                                \
    }                                                          \
    while (!((mag) >> 29)) {                                   \
      (mag) <<= 1;                                             \
      --zv_exp;                                                \
    }                                                          \
    return __zv_fpround((neg), zv_exp, (zv_u32)(mag), (frac)); \
  } while (0)

/* The quiet NaN the floating-point routines return for an invalid
   operation (0/0, infinity minus infinity, a NaN operand). */
#define ZV_FNAN 0x7FC00000UL

/* The 32-bit pattern of a 24-bit float, and back (the low byte dropped:
   results of the shared steps with frac 15 have it 0). */
#define ZV_FT_WIDE(x) ((zv_u32)(x) << 8)
#define ZV_FT_NARROW(x) ((zv_u24)((x) >> 8))

#endif
