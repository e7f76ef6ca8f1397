/* float.h: characteristics of the floating types.  float and double are
   each 24 or 32 bits wide, as the compiler's options choose (C99 makes both
   32 bits); long double is double.  The 32-bit form is IEEE-754 single
   precision; the 24-bit form has the same sign and exponent with a 15-bit
   fraction.  The compiler driver defines __SIZEOF_FLOAT__ and
   __SIZEOF_DOUBLE__ to the widths in bytes. */
#ifndef __FLOAT_H
#define __FLOAT_H

#if defined(__SIZEOF_FLOAT__)
#define __ZV_FLT_BYTES __SIZEOF_FLOAT__
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#define __ZV_FLT_BYTES 4
#else
#define __ZV_FLT_BYTES 3
#endif

#if defined(__SIZEOF_DOUBLE__)
#define __ZV_DBL_BYTES __SIZEOF_DOUBLE__
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#define __ZV_DBL_BYTES 4
#else
#define __ZV_DBL_BYTES 3
#endif

#define FLT_RADIX 2
#define FLT_ROUNDS 1

#if __ZV_FLT_BYTES == 3
#define FLT_MANT_DIG 16
#define FLT_EPSILON 3.05175781e-05F
#define FLT_DIG 4
#define FLT_MIN_EXP (-125)
#define FLT_MIN 1.17549435e-38F
#define FLT_MIN_10_EXP (-37)
#define FLT_MAX_EXP 128
#define FLT_MAX 3.40277175e+38F
#define FLT_MAX_10_EXP 38
#else
#define FLT_MANT_DIG 24
#define FLT_EPSILON 1.19209290e-07F
#define FLT_DIG 6
#define FLT_MIN_EXP (-125)
#define FLT_MIN 1.17549435e-38F
#define FLT_MIN_10_EXP (-37)
#define FLT_MAX_EXP 128
#define FLT_MAX 3.40282347e+38F
#define FLT_MAX_10_EXP 38
#endif

#if __ZV_DBL_BYTES == 3
#define DBL_MANT_DIG 16
#define DBL_EPSILON 3.05175781e-05
#define DBL_DIG 4
#define DBL_MIN 1.17549435e-38
#define DBL_MAX 3.40277175e+38
#else
#define DBL_MANT_DIG 24
#define DBL_EPSILON 1.19209290e-07
#define DBL_DIG 6
#define DBL_MIN 1.17549435e-38
#define DBL_MAX 3.40282347e+38
#endif
#define DBL_MIN_EXP (-125)
#define DBL_MIN_10_EXP (-37)
#define DBL_MAX_EXP 128
#define DBL_MAX_10_EXP 38

#define LDBL_MANT_DIG DBL_MANT_DIG
#define LDBL_EPSILON DBL_EPSILON
#define LDBL_DIG DBL_DIG
#define LDBL_MIN_EXP DBL_MIN_EXP
#define LDBL_MIN DBL_MIN
#define LDBL_MIN_10_EXP DBL_MIN_10_EXP
#define LDBL_MAX_EXP DBL_MAX_EXP
#define LDBL_MAX DBL_MAX
#define LDBL_MAX_10_EXP DBL_MAX_10_EXP

#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#define FLT_EVAL_METHOD 0
#if __ZV_DBL_BYTES == 3
#define DECIMAL_DIG 6
#else
#define DECIMAL_DIG 9
#endif
#endif

#endif
