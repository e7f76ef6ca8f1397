/* doprnt.c: the printf family (printf, sprintf, vprintf, vsprintf and, in
   C99, snprintf and vsnprintf) over one formatting engine.

   The compiler driver compiles this source for each program that calls a
   printf function, with one macro per function the program calls (PRINTF,
   SPRINTF, VPRINTF, VSPRINTF, SNPRINTF, VSNPRINTF) and one macro per
   format feature its formats use, so that the engine holds only what the
   program needs.  The features come in one of two sets:

     C90 library   SPCSIGN MANSIGN FILL LEFT ALTERN (the flags " " "+" "0"
                   "-" "#"), LONG (l, ll), UPCASE (E, G), TEN (d, i),
                   EIGHT (o), UNSIGN (u), HEXLOWCASE (x), HEXUPCASE (X),
                   POINTER (p), CHAR (c), STRING (s), COUNT (n), PERCPERC
                   (%%), EFMT (e), FFMT (f), GFMT (g), WIDTH, PRECISION,
                   STAR (* for either), RETVALUE (a call through a pointer),
                   CUSTOM_PRINTF (a tailored build)
     C99 library   _VFPF_FLAGS (every flag), _VFPF_L, _VFPF_LL, _VFPF_H,
                   _VFPF_HH, _VFPF_J, _VFPF_Z, _VFPF_T (length modifiers),
                   _VFPF_UPCASE (E, G), _VFPF_D, _VFPF_O, _VFPF_U,
                   _VFPF_X (x, X), _VFPF_P, _VFPF_C, _VFPF_S, _VFPF_N,
                   _VFPF_E, _VFPF_F, _VFPF_G, _VFPF_A, _VFPF_WIDTH (also
                   *), _VFPF_PRECISION, _VFPF_CONVERT (%% and a tailored
                   build), _VFPF_RETVALUE

   Without any function macro every function is made; without any feature
   macro every feature: that is the library's complete printf.  The length
   modifiers h, hh and L are always understood (short is int here).
   Characters go to putch, which the program supplies, or into the
   caller's buffer.

   DP_SIGNIFICANT may be defined to the number of significant decimal
   digits the floating conversions work out (further ones are written as
   zeros); it follows the width of double by default. */
#include <float.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#define DP_C99 1
#else
#define DP_C99 0
#endif

/* ---------------------------------------------------------------------
   The functions */

#if defined(PRINTF) || defined(SPRINTF) || defined(VPRINTF) || defined(VSPRINTF) || \
    defined(SNPRINTF) || defined(VSNPRINTF)
#define DP_SOME_FUNCTIONS 1
#else
#define DP_SOME_FUNCTIONS 0
#endif

#if !DP_SOME_FUNCTIONS || defined(PRINTF)
#define DP_FN_PRINTF 1
#else
#define DP_FN_PRINTF 0
#endif
#if !DP_SOME_FUNCTIONS || defined(VPRINTF)
#define DP_FN_VPRINTF 1
#else
#define DP_FN_VPRINTF 0
#endif
#if !DP_SOME_FUNCTIONS || defined(SPRINTF)
#define DP_FN_SPRINTF 1
#else
#define DP_FN_SPRINTF 0
#endif
#if !DP_SOME_FUNCTIONS || defined(VSPRINTF)
#define DP_FN_VSPRINTF 1
#else
#define DP_FN_VSPRINTF 0
#endif
#if DP_C99 && (!DP_SOME_FUNCTIONS || defined(SNPRINTF))
#define DP_FN_SNPRINTF 1
#else
#define DP_FN_SNPRINTF 0
#endif
#if DP_C99 && (!DP_SOME_FUNCTIONS || defined(VSNPRINTF))
#define DP_FN_VSNPRINTF 1
#else
#define DP_FN_VSNPRINTF 0
#endif

/* Where characters go; a build that makes none of the functions (one for
   a C99 function in the C90 library) makes nothing at all. */
#define DP_TO_PUTCH (DP_FN_PRINTF || DP_FN_VPRINTF)
#define DP_TO_BUFFER (DP_FN_SPRINTF || DP_FN_VSPRINTF || DP_FN_SNPRINTF || DP_FN_VSNPRINTF)
#define DP_LIMITED (DP_FN_SNPRINTF || DP_FN_VSNPRINTF)

#if DP_TO_PUTCH || DP_TO_BUFFER

/* ---------------------------------------------------------------------
   The features: DPF_x is 1 when the engine handles x. */

#if defined(_VFPF_FLAGS) || defined(_VFPF_L) || defined(_VFPF_LL) || defined(_VFPF_H) || \
    defined(_VFPF_HH) || defined(_VFPF_J) || defined(_VFPF_Z) || defined(_VFPF_T) ||     \
    defined(_VFPF_UPCASE) || defined(_VFPF_D) || defined(_VFPF_O) || defined(_VFPF_U) || \
    defined(_VFPF_X) || defined(_VFPF_P) || defined(_VFPF_C) || defined(_VFPF_S) ||      \
    defined(_VFPF_N) || defined(_VFPF_E) || defined(_VFPF_F) || defined(_VFPF_G) ||      \
    defined(_VFPF_A) || defined(_VFPF_WIDTH) || defined(_VFPF_PRECISION) ||              \
    defined(_VFPF_CONVERT) || defined(_VFPF_RETVALUE)
#define DP_FROM_VFPF 1
#else
#define DP_FROM_VFPF 0
#endif

#if defined(SPCSIGN) || defined(MANSIGN) || defined(FILL) || defined(LEFT) || defined(ALTERN) ||   \
    defined(LONG) || defined(UPCASE) || defined(TEN) || defined(EIGHT) || defined(UNSIGN) ||       \
    defined(HEXLOWCASE) || defined(HEXUPCASE) || defined(POINTER) || defined(CHAR) ||              \
    defined(STRING) || defined(COUNT) || defined(PERCPERC) || defined(EFMT) || defined(FFMT) ||    \
    defined(GFMT) || defined(WIDTH) || defined(PRECISION) || defined(STAR) || defined(RETVALUE) || \
    defined(CUSTOM_PRINTF)
#define DP_FROM_CLASSIC 1
#else
#define DP_FROM_CLASSIC 0
#endif

#if DP_FROM_VFPF
#ifdef _VFPF_FLAGS
#define DPF_FLAGS 1
#endif
#ifdef _VFPF_L
#define DPF_L 1
#endif
#ifdef _VFPF_LL
#define DPF_LL 1
#endif
#ifdef _VFPF_J
#define DPF_J 1
#endif
#ifdef _VFPF_Z
#define DPF_Z 1
#endif
#ifdef _VFPF_T
#define DPF_T 1
#endif
#ifdef _VFPF_UPCASE
#define DPF_UPPER 1
#endif
#ifdef _VFPF_D
#define DPF_D 1
#endif
#ifdef _VFPF_O
#define DPF_O 1
#endif
#ifdef _VFPF_U
#define DPF_U 1
#endif
#ifdef _VFPF_X
#define DPF_XLOW 1
#define DPF_XUP 1
#endif
#ifdef _VFPF_P
#define DPF_P 1
#endif
#ifdef _VFPF_C
#define DPF_C 1
#endif
#ifdef _VFPF_S
#define DPF_S 1
#endif
#ifdef _VFPF_N
#define DPF_N 1
#endif
#ifdef _VFPF_E
#define DPF_E 1
#endif
#ifdef _VFPF_F
#define DPF_F 1
#endif
#ifdef _VFPF_G
#define DPF_G 1
#endif
#ifdef _VFPF_A
#define DPF_A 1
#endif
#ifdef _VFPF_WIDTH
#define DPF_WIDTH 1
#define DPF_STAR 1
#endif
#ifdef _VFPF_PRECISION
#define DPF_PREC 1
#endif
#ifdef _VFPF_CONVERT
#define DPF_PCT 1
#endif
#ifdef _VFPF_RETVALUE
#define DPF_RET 1
#endif

#elif DP_FROM_CLASSIC
#if defined(SPCSIGN) || defined(MANSIGN) || defined(FILL) || defined(LEFT) || defined(ALTERN)
#define DPF_FLAGS 1
#endif
#ifdef LONG
/* l and ll alike: long long is long in C90. */
#define DPF_L 1
#endif
#ifdef UPCASE
#define DPF_UPPER 1
#endif
#ifdef TEN
#define DPF_D 1
#endif
#ifdef EIGHT
#define DPF_O 1
#endif
#ifdef UNSIGN
#define DPF_U 1
#endif
#ifdef HEXLOWCASE
#define DPF_XLOW 1
#endif
#ifdef HEXUPCASE
#define DPF_XUP 1
#endif
#ifdef POINTER
#define DPF_P 1
#endif
#ifdef CHAR
#define DPF_C 1
#endif
#ifdef STRING
#define DPF_S 1
#endif
#ifdef COUNT
#define DPF_N 1
#endif
#ifdef PERCPERC
#define DPF_PCT 1
#endif
#ifdef EFMT
#define DPF_E 1
#endif
#ifdef FFMT
#define DPF_F 1
#endif
#ifdef GFMT
#define DPF_G 1
#endif
#ifdef WIDTH
#define DPF_WIDTH 1
#endif
#ifdef PRECISION
#define DPF_PREC 1
#endif
#ifdef STAR
#define DPF_STAR 1
#define DPF_WIDTH 1
#endif
#ifdef RETVALUE
#define DPF_RET 1
#endif

#else
/* The complete printf. */
#define DPF_FLAGS 1
#define DPF_L 1
#define DPF_UPPER 1
#define DPF_D 1
#define DPF_O 1
#define DPF_U 1
#define DPF_XLOW 1
#define DPF_XUP 1
#define DPF_P 1
#define DPF_C 1
#define DPF_S 1
#define DPF_N 1
#define DPF_PCT 1
#define DPF_E 1
#define DPF_F 1
#define DPF_G 1
#define DPF_WIDTH 1
#define DPF_STAR 1
#define DPF_PREC 1
#define DPF_RET 1
#if DP_C99
#define DPF_LL 1
#define DPF_J 1
#define DPF_Z 1
#define DPF_T 1
#define DPF_A 1
#endif
#endif

/* The 64-bit long long exists in C99 only; in C90 ll means long. */
#if !DP_C99
#undef DPF_LL
#undef DPF_J
#undef DPF_A
#endif

#if defined(DPF_D) || defined(DPF_O) || defined(DPF_U) || defined(DPF_XLOW) || defined(DPF_XUP) || \
    defined(DPF_P)
#define DP_INTEGERS 1
#endif
#if defined(DPF_E) || defined(DPF_F) || defined(DPF_G)
#define DP_DECIMAL_FLOAT 1
#endif
#if defined(DP_DECIMAL_FLOAT) || defined(DPF_A)
#define DP_FLOATS 1
#endif
/* The count of characters produced is always kept: the function's result
   is the count, and the feature summary does not tell whether a call's
   result is used (its RETVALUE bit marks calls through a pointer). */
#define DP_COUNTS 1
#if defined(DP_INTEGERS) || defined(DP_FLOATS) || defined(DPF_C) || defined(DPF_S)
#define DP_FIELDS 1
#endif

/* The integer type the digits are made from. */
#if defined(DPF_LL) || defined(DPF_J)
typedef unsigned long long dp_uint;
typedef long long dp_sint;
#elif defined(DPF_L) || defined(DPF_P)
typedef unsigned long dp_uint;
typedef long dp_sint;
#else
typedef unsigned int dp_uint;
typedef int dp_sint;
#endif

#ifndef DP_SIGNIFICANT
#define DP_SIGNIFICANT (DBL_DIG + 3)
#endif

/* Conversion flags. */
#define DP_MINUS 0x01
#define DP_PLUS 0x02
#define DP_SPACE 0x04
#define DP_HASH 0x08
#define DP_ZERO 0x10
#define DP_UPPERCASE 0x20
#define DP_POINTER 0x40

/* Length modifiers. */
#define DP_LEN_NONE 0
#define DP_LEN_HH 1
#define DP_LEN_H 2
#define DP_LEN_L 3
#define DP_LEN_LL 4
#define DP_LEN_J 5
#define DP_LEN_Z 6
#define DP_LEN_T 7

/* ---------------------------------------------------------------------
   Output */

struct dp_out {
#if DP_TO_PUTCH && DP_TO_BUFFER
  int to_putch; /* characters go to putch, not into buf */
#endif
#if DP_TO_BUFFER
  char *buf;
#endif
#if DP_LIMITED
  size_t room; /* characters buf still takes */
#endif
#ifdef DP_COUNTS
  int count; /* characters produced */
#endif
};

#if DP_TO_BUFFER
static void dp_store(struct dp_out *out, char c) {
#if DP_LIMITED
  if (out->room == 0) return;
  --out->room;
#endif
  *out->buf++ = c;
}
#endif

static void dp_put(struct dp_out *out, char c) {
#if DP_TO_PUTCH && DP_TO_BUFFER
  if (out->to_putch)
    putch(c);
  else
    dp_store(out, c);
#elif DP_TO_PUTCH
  putch(c);
#else
  dp_store(out, c);
#endif
#ifdef DP_COUNTS
  ++out->count;
#endif
}

#ifdef DP_FIELDS
static void dp_pad(struct dp_out *out, char c, int n) {
  for (; n > 0; --n) dp_put(out, c);
}

/* The text of n characters (all of it for n below 0). */
static void dp_text(struct dp_out *out, const char *s, int n) {
  for (; n != 0 && *s != '\0'; --n) dp_put(out, *s++);
}

/* The spaces before a field of len characters in width (right-justified),
   and those after it (left-justified). */
static void dp_lead(struct dp_out *out, int flags, int width, int len) {
  if (!(flags & DP_MINUS)) dp_pad(out, ' ', width - len);
}

static void dp_trail(struct dp_out *out, int flags, int width, int len) {
  if (flags & DP_MINUS) dp_pad(out, ' ', width - len);
}

#if defined(DP_INTEGERS) || defined(DP_FLOATS)
/* The sign character of a number, or 0. */
static char dp_sign(int negative, int flags) {
  if (negative) return '-';
  if (flags & DP_PLUS) return '+';
  if (flags & DP_SPACE) return ' ';
  return 0;
}
#endif

/* A field of prefix, zeros and body: the zeros that the "0" flag asks for
   widen the field to its width after the prefix; otherwise spaces do. */
static void dp_field(struct dp_out *out, int flags, int width, const char *prefix, int zeros,
                     const char *body, int bodylen) {
  int plen = 0;
  int len;
  while (prefix[plen] != '\0') ++plen;
  len = plen + zeros + bodylen;
  if ((flags & (DP_ZERO | DP_MINUS)) == DP_ZERO && width > len) {
    zeros += width - len;
    len = width;
  }
  dp_lead(out, flags, width, len);
  dp_text(out, prefix, -1);
  dp_pad(out, '0', zeros);
  dp_text(out, body, bodylen);
  dp_trail(out, flags, width, len);
}
#endif

/* ---------------------------------------------------------------------
   Integers */

#if defined(DP_INTEGERS) || defined(DPF_A)
static const char dp_lowdigits[] = "0123456789abcdef";
static const char dp_updigits[] = "0123456789ABCDEF";
#endif

#ifdef DP_INTEGERS

/* u in the base: at least prec digits (1 when prec is below 0); the "#"
   flag puts a leading 0 before octal digits and 0x or 0X before hex ones,
   and a pointer always gets 0x. */
static void dp_integer(struct dp_out *out, dp_uint u, int negative, unsigned base, int flags,
                       int width, int prec) {
  char digits[sizeof(dp_uint) * 3 + 1];
  char body[sizeof(dp_uint) * 3 + 1];
  char prefix[4];
  const char *table = (flags & DP_UPPERCASE) ? dp_updigits : dp_lowdigits;
  int n = 0;
  int i;
  int zeros;
  int plen = 0;
  int nonzero = u != 0;

  if (prec < 0)
    prec = 1;
  else
    flags &= ~DP_ZERO;
  while (u != 0) {
    digits[n++] = table[u % base];
    u /= base;
  }
  zeros = prec > n ? prec - n : 0;
  prefix[0] = dp_sign(negative, flags);
  if (prefix[0] != 0) plen = 1;
  if ((flags & DP_HASH) && base == 8 && zeros == 0) zeros = 1;
  if (((flags & DP_HASH) && base == 16 && nonzero) || (flags & DP_POINTER)) {
    prefix[plen++] = '0';
    prefix[plen++] = (flags & DP_UPPERCASE) ? 'X' : 'x';
    if (flags & DP_POINTER && n == 0 && zeros == 0) zeros = 1;
  }
  prefix[plen] = '\0';
  for (i = 0; i < n; ++i) body[i] = digits[n - 1 - i];
  dp_field(out, flags, width, prefix, zeros, body, n);
}
#endif

/* ---------------------------------------------------------------------
   Floating numbers */

#ifdef DP_FLOATS
/* The special values: "inf" and "nan" (in capitals for the upper-case
   conversions); the "0" flag does not apply to them. */
static int dp_special(struct dp_out *out, double v, int negative, int flags, int width) {
  const char *text;
  char prefix[2];
  if (v != v)
    text = (flags & DP_UPPERCASE) ? "NAN" : "nan";
  else if (v != 0.0 && v * 0.5 == v)
    text = (flags & DP_UPPERCASE) ? "INF" : "inf";
  else
    return 0;
  prefix[0] = dp_sign(negative, flags);
  prefix[1] = '\0';
  dp_field(out, flags & ~DP_ZERO, width, prefix, 0, text, 3);
  return 1;
}

/* The rounding of the digit values digits[0..n) of a base by what follows
   them, compared with half a unit of the last digit (below -1, a tie 0,
   above 1): up beyond half, to even at half; lead_odd tells the parity of
   the digit before them, which decides a tie when there are none.  Returns
   1 when the carry runs out of the first digit; the digits are then all
   zeros. */
static int dp_round(char *digits, int n, int half, int base, int lead_odd) {
  int i;
  int odd = n > 0 ? (digits[n - 1] & 1) != 0 : lead_odd;
  if (half < 0 || (half == 0 && !odd)) return 0;
  for (i = n - 1; i >= 0; --i) {
    if (digits[i] != base - 1) {
      ++digits[i];
      return 0;
    }
    digits[i] = 0;
  }
  return 1;
}
#endif

#ifdef DP_DECIMAL_FLOAT
/* The decimal digits of a number (0 or more, finite), highest first.  The
   digits of the integer part come from subtracting powers of ten and those
   of the fraction from multiplying by ten, so that they are exact for the
   numbers whose integer part and fraction double holds exactly. */
struct dp_stream {
  double rest; /* what the digits so far leave */
  double unit; /* the value of the next digit of the integer part; 0 in the fraction */
  int pos;     /* the position (power of ten) of the next digit */
};

static void dp_stream_start(struct dp_stream *s, double v) {
  double p = 1.0;
  int k = 0;
  s->rest = v;
  if (v >= 1.0) {
    while (k < DBL_MAX_10_EXP && v >= p * 10.0) {
      p *= 10.0;
      ++k;
    }
    s->unit = p;
    s->pos = k;
  } else {
    s->unit = 0.0;
    s->pos = -1;
  }
}

static int dp_stream_next(struct dp_stream *s) {
  int d = 0;
  if (s->unit != 0.0) {
    while (d < 9 && s->rest >= s->unit) {
      s->rest -= s->unit;
      ++d;
    }
    s->unit = s->pos == 0 ? 0.0 : s->unit / 10.0;
  } else {
    s->rest *= 10.0;
    d = (int)s->rest;
    if (d > 9) d = 9;
    s->rest -= d;
  }
  --s->pos;
  return d;
}

/* What the stream leaves after its last digit against half a unit of that
   digit: below (-1), exactly half (0) or above (1). */
static int dp_stream_half(const struct dp_stream *s) {
  double twice = s->rest * 2.0;
  double unit = s->unit != 0.0 ? s->unit * 10.0 : 1.0;
  return twice < unit ? -1 : twice > unit ? 1 : 0;
}

/* The values of the significant digits of v (0 or more, finite), rounded
   to nearest (a tie to even): count of them, or, with count below 0, those
   down to the position last.  At most DP_SIGNIFICANT are stored (the
   digits past them are zeros).  Returns the number stored; *exp10 is the
   position of the first (0 for v of 0, which has none). */
static int dp_digits(double v, int count, int last, char *digits, int *exp10) {
  struct dp_stream s;
  int first;
  int n;
  int d;
  int up;
  *exp10 = 0;
  if (v == 0.0) return 0;
  dp_stream_start(&s, v);
  do d = dp_stream_next(&s);
  while (d == 0);
  first = s.pos + 1;
  n = count >= 0 ? count : first - last + 1;
  if (n > DP_SIGNIFICANT) n = DP_SIGNIFICANT;
  if (n <= 0) {
    /* All below the last position: 1 there when over half of it (a tie
       goes to the even 0), else none. */
    if (count >= 0 || first < last - 1) return 0;
    if (!(d > 5 || (d == 5 && s.rest != 0.0))) return 0;
    digits[0] = 1;
    *exp10 = last;
    return 1;
  }
  digits[0] = (char)d;
  for (d = 1; d < n; ++d) digits[d] = (char)dp_stream_next(&s);
  up = dp_stream_half(&s);
  *exp10 = first;
  if (dp_round(digits, n, up, 10, 0)) {
    /* 9.99 rounded up is 10.0: one digit more to the left. */
    digits[0] = 1;
    ++*exp10;
  }
  return n;
}

/* The digit for 10^p of a number whose first digit (index 0) is for
   10^e10. */
static char dp_digit_at(const char *digits, int n, int e10, int p) {
  int index = e10 - p;
  return (char)('0' + (index >= 0 && index < n ? digits[index] : 0));
}

/* The fraction digits of prec that remain when trailing zeros are
   dropped (%g). */
static int dp_strip(const char *digits, int n, int e10, int prec) {
  while (prec > 0 && dp_digit_at(digits, n, e10, -prec) == '0') --prec;
  return prec;
}

/* The start of a number field of len characters in width: spaces and the
   sign, or with the "0" flag the sign and zeros. */
static void dp_number_start(struct dp_out *out, int flags, int width, int len, char sign) {
  int zeros = (flags & (DP_ZERO | DP_MINUS)) == DP_ZERO;
  if (!zeros) dp_lead(out, flags, width, len);
  if (sign) dp_put(out, sign);
  if (zeros) dp_pad(out, '0', width - len);
}

/* The %f form with prec digits after the point; strip drops trailing
   zeros of the fraction (and a point left alone) for %g. */
static void dp_fixed(struct dp_out *out, const char *digits, int n, int e10, int prec, int flags,
                     int width, char sign, int strip) {
  int intlen = e10 >= 0 ? e10 + 1 : 1;
  int point;
  int len;
  int p;
  if (strip) prec = dp_strip(digits, n, e10, prec);
  point = prec > 0 || (flags & DP_HASH);
  len = (sign != 0) + intlen + point + prec;
  dp_number_start(out, flags, width, len, sign);
  for (p = intlen - 1; p >= 0; --p) dp_put(out, dp_digit_at(digits, n, e10, p));
  if (point) dp_put(out, '.');
  for (p = -1; p >= -prec; --p) dp_put(out, dp_digit_at(digits, n, e10, p));
  dp_trail(out, flags, width, len);
}

/* The %e form with prec digits after the point. */
static void dp_expo(struct dp_out *out, const char *digits, int n, int e10, int prec, int flags,
                    int width, char sign, int strip) {
  char exp[6];
  int elen = 0;
  int point;
  int len;
  int i;
  unsigned e = (unsigned)(e10 < 0 ? -e10 : e10);
  if (strip) prec = dp_strip(digits, n, 0, prec);
  point = prec > 0 || (flags & DP_HASH);
  exp[elen++] = (flags & DP_UPPERCASE) ? 'E' : 'e';
  exp[elen++] = e10 < 0 ? '-' : '+';
  if (e >= 100) exp[elen++] = (char)('0' + e / 100);
  exp[elen++] = (char)('0' + e / 10 % 10);
  exp[elen++] = (char)('0' + e % 10);
  len = (sign != 0) + 1 + point + prec + elen;
  dp_number_start(out, flags, width, len, sign);
  dp_put(out, dp_digit_at(digits, n, 0, 0));
  if (point) dp_put(out, '.');
  for (i = 1; i <= prec; ++i) dp_put(out, dp_digit_at(digits, n, 0, -i));
  for (i = 0; i < elen; ++i) dp_put(out, exp[i]);
  dp_trail(out, flags, width, len);
}

/* %e, %f and %g of v; prec below 0 is the default of 6. */
static void dp_decimal(struct dp_out *out, double v, char conv, int flags, int width, int prec) {
  char digits[DP_SIGNIFICANT + 1];
  int negative = v < 0.0;
  char sign;
  int e10;
  int n;
  if (negative) v = -v;
  if (dp_special(out, v, negative, flags, width)) return;
  sign = dp_sign(negative, flags);
  if (prec < 0) prec = 6;
  if (conv == 'f' || conv == 'F') {
    n = dp_digits(v, -1, -prec, digits, &e10);
    dp_fixed(out, digits, n, e10, prec, flags, width, sign, 0);
  } else if (conv == 'e' || conv == 'E') {
    n = dp_digits(v, prec + 1, 0, digits, &e10);
    dp_expo(out, digits, n, e10, prec, flags, width, sign, 0);
  } else {
    int strip = !(flags & DP_HASH);
    if (prec == 0) prec = 1;
    n = dp_digits(v, prec, 0, digits, &e10);
    if (e10 < prec && e10 >= -4)
      dp_fixed(out, digits, n, e10, prec - 1 - e10, flags, width, sign, strip);
    else
      dp_expo(out, digits, n, e10, prec - 1, flags, width, sign, strip);
  }
}
#endif

#ifdef DPF_A
/* %a of v: 0x, the leading hex digit, the point and the fraction digits
   (all of them when prec is below 0), p and the binary exponent. */
static void dp_hexfloat(struct dp_out *out, double v, int flags, int width, int prec) {
  char digits[DP_SIGNIFICANT + 1];
  char body[DP_SIGNIFICANT + 16];
  char prefix[4];
  const char *table = (flags & DP_UPPERCASE) ? dp_updigits : dp_lowdigits;
  int negative = v < 0.0;
  int e2 = 0;
  int n = 0;
  int lead = 0;
  int len = 0;
  int plen = 0;
  int want;
  int i;
  unsigned e;
  if (negative) v = -v;
  if (dp_special(out, v, negative, flags, width)) return;
  if (v != 0.0) {
    while (v >= 65536.0) {
      v /= 65536.0;
      e2 += 16;
    }
    while (v >= 2.0) {
      v /= 2.0;
      ++e2;
    }
    while (v < 1.0 / 65536.0) {
      v *= 65536.0;
      e2 -= 16;
    }
    while (v < 1.0) {
      v *= 2.0;
      --e2;
    }
    lead = 1;
    v -= 1.0;
  }
  want = prec < 0 ? DP_SIGNIFICANT : (prec < DP_SIGNIFICANT ? prec : DP_SIGNIFICANT);
  while (n < want && (prec >= 0 || v != 0.0)) {
    int d;
    v *= 16.0;
    d = (int)v;
    digits[n++] = (char)d;
    v -= d;
  }
  {
    double twice = v * 2.0;
    if (dp_round(digits, n, twice < 1.0 ? -1 : twice > 1.0 ? 1 : 0, 16, lead & 1)) ++lead;
  }
  if (prec < 0) prec = n;
  prefix[plen++] = dp_sign(negative, flags);
  if (prefix[0] == 0) plen = 0;
  prefix[plen++] = '0';
  prefix[plen++] = (flags & DP_UPPERCASE) ? 'X' : 'x';
  prefix[plen] = '\0';
  body[len++] = (char)('0' + lead);
  if (prec > 0 || (flags & DP_HASH)) body[len++] = '.';
  for (i = 0; i < prec && len < (int)sizeof body - 8; ++i)
    body[len++] = table[i < n ? digits[i] : 0];
  body[len++] = (flags & DP_UPPERCASE) ? 'P' : 'p';
  body[len++] = e2 < 0 ? '-' : '+';
  e = (unsigned)(e2 < 0 ? -e2 : e2);
  if (e >= 1000) body[len++] = (char)('0' + e / 1000);
  if (e >= 100) body[len++] = (char)('0' + e / 100 % 10);
  if (e >= 10) body[len++] = (char)('0' + e / 10 % 10);
  body[len++] = (char)('0' + e % 10);
  dp_field(out, flags, width, prefix, 0, body, len);
}
#endif

/* ---------------------------------------------------------------------
   The engine */

static int dp_format(struct dp_out *out, const char *fmt, va_list ap) {
  char c;
  while ((c = *fmt++) != '\0') {
    int flags = 0;
    int width = 0;
    int prec = -1;
    int len = DP_LEN_NONE;
    if (c != '%') {
      dp_put(out, c);
      continue;
    }
#ifdef DPF_FLAGS
    for (;; ++fmt) {
      if (*fmt == '-')
        flags |= DP_MINUS;
      else if (*fmt == '+')
        flags |= DP_PLUS;
      else if (*fmt == ' ')
        flags |= DP_SPACE;
      else if (*fmt == '#')
        flags |= DP_HASH;
      else if (*fmt == '0')
        flags |= DP_ZERO;
      else
        break;
    }
#endif
#ifdef DPF_WIDTH
#ifdef DPF_STAR
    if (*fmt == '*') {
      ++fmt;
      width = va_arg(ap, int);
      if (width < 0) {
        flags |= DP_MINUS;
        width = -width;
      }
    } else
#endif
      while (*fmt >= '0' && *fmt <= '9') width = width * 10 + (*fmt++ - '0');
#endif
#ifdef DPF_PREC
    if (*fmt == '.') {
      ++fmt;
      prec = 0;
#ifdef DPF_STAR
      if (*fmt == '*') {
        ++fmt;
        prec = va_arg(ap, int);
        if (prec < 0) prec = -1;
      } else
#endif
        while (*fmt >= '0' && *fmt <= '9') prec = prec * 10 + (*fmt++ - '0');
    }
#endif
    switch (*fmt) {
      case 'h':
        ++fmt;
        len = DP_LEN_H;
        if (*fmt == 'h') {
          ++fmt;
          len = DP_LEN_HH;
        }
        break;
      case 'l':
        ++fmt;
        len = DP_LEN_L;
        if (*fmt == 'l') {
          ++fmt;
#if DP_C99
          len = DP_LEN_LL;
#endif
        }
        break;
      case 'L':
        ++fmt;
        break;
#if DP_C99
      case 'j':
        ++fmt;
        len = DP_LEN_J;
        break;
      case 'z':
        ++fmt;
        len = DP_LEN_Z;
        break;
      case 't':
        ++fmt;
        len = DP_LEN_T;
        break;
#endif
      default:
        break;
    }

    c = *fmt++;
    switch (c) {
#ifdef DPF_D
      case 'd':
      case 'i': {
        dp_sint v;
        if (len == DP_LEN_HH)
          v = (signed char)va_arg(ap, int);
        else if (len == DP_LEN_H)
          v = (short)va_arg(ap, int);
#ifdef DPF_L
        else if (len == DP_LEN_L)
          v = va_arg(ap, long);
#endif
#if defined(DPF_LL) || defined(DPF_J)
        else if (len == DP_LEN_LL || len == DP_LEN_J)
          v = va_arg(ap, long long);
#endif
#ifdef DPF_T
        else if (len == DP_LEN_T)
          v = va_arg(ap, ptrdiff_t);
#endif
        else
          v = va_arg(ap, int);
        if (v < 0)
          dp_integer(out, (dp_uint)0 - (dp_uint)v, 1, 10, flags, width, prec);
        else
          dp_integer(out, (dp_uint)v, 0, 10, flags, width, prec);
        break;
      }
#endif
#if defined(DPF_O) || defined(DPF_U) || defined(DPF_XLOW) || defined(DPF_XUP)
#ifdef DPF_O
      case 'o':
#endif
#ifdef DPF_U
      case 'u':
#endif
#ifdef DPF_XLOW
      case 'x':
#endif
#ifdef DPF_XUP
      case 'X':
#endif
      {
        dp_uint v;
        unsigned base = c == 'o' ? 8 : c == 'u' ? 10 : 16;
        if (c == 'X') flags |= DP_UPPERCASE;
        flags &= ~(DP_PLUS | DP_SPACE);
        if (len == DP_LEN_HH)
          v = (unsigned char)va_arg(ap, unsigned int);
        else if (len == DP_LEN_H)
          v = (unsigned short)va_arg(ap, unsigned int);
#ifdef DPF_L
        else if (len == DP_LEN_L)
          v = va_arg(ap, unsigned long);
#endif
#if defined(DPF_LL) || defined(DPF_J)
        else if (len == DP_LEN_LL || len == DP_LEN_J)
          v = va_arg(ap, unsigned long long);
#endif
#ifdef DPF_Z
        else if (len == DP_LEN_Z)
          v = va_arg(ap, size_t);
#endif
        else
          v = va_arg(ap, unsigned int);
        dp_integer(out, v, 0, base, flags, width, prec);
        break;
      }
#endif
#ifdef DPF_P
      case 'p':
        flags = (flags & ~(DP_PLUS | DP_SPACE | DP_HASH)) | DP_POINTER;
        dp_integer(out, (dp_uint)(unsigned long)va_arg(ap, void *), 0, 16, flags, width, prec);
        break;
#endif
#ifdef DPF_C
      case 'c': {
        char ch[1];
        ch[0] = (char)va_arg(ap, int);
        dp_field(out, flags & ~DP_ZERO, width, "", 0, ch, 1);
        break;
      }
#endif
#ifdef DPF_S
      case 's': {
        const char *s = va_arg(ap, const char *);
        int n = 0;
        if (s == NULL) s = "(null)";
        while ((prec < 0 || n < prec) && s[n] != '\0') ++n;
        dp_field(out, flags & ~DP_ZERO, width, "", 0, s, n);
        break;
      }
#endif
#ifdef DPF_N
      case 'n': {
#ifdef DP_COUNTS
        int count = out->count;
#else
        int count = 0;
#endif
        if (len == DP_LEN_HH)
          *va_arg(ap, signed char *) = (signed char)count;
        else if (len == DP_LEN_H)
          *va_arg(ap, short *) = (short)count;
        else if (len == DP_LEN_L)
          *va_arg(ap, long *) = count;
#if defined(DPF_LL) || defined(DPF_J)
        else if (len == DP_LEN_LL || len == DP_LEN_J)
          *va_arg(ap, long long *) = count;
#endif
#ifdef DPF_T
        else if (len == DP_LEN_T)
          *va_arg(ap, ptrdiff_t *) = count;
#endif
        else
          *va_arg(ap, int *) = count;
        break;
      }
#endif
#ifdef DPF_PCT
      case '%':
        dp_put(out, '%');
        break;
#endif
#ifdef DP_DECIMAL_FLOAT
#ifdef DPF_E
      case 'e':
#endif
#ifdef DPF_F
      case 'f':
#endif
#ifdef DPF_G
      case 'g':
#endif
        dp_decimal(out, va_arg(ap, double), c, flags, width, prec);
        break;
#ifdef DPF_UPPER
#ifdef DPF_E
      case 'E':
#endif
#ifdef DPF_G
      case 'G':
#endif
#endif
#if defined(DPF_F) && DP_C99
      case 'F':
#endif
#if defined(DPF_UPPER) || (defined(DPF_F) && DP_C99)
        dp_decimal(out, va_arg(ap, double), c, flags | DP_UPPERCASE, width, prec);
        break;
#endif
#endif
#ifdef DPF_A
      case 'a':
        dp_hexfloat(out, va_arg(ap, double), flags, width, prec);
        break;
      case 'A':
        dp_hexfloat(out, va_arg(ap, double), flags | DP_UPPERCASE, width, prec);
        break;
#endif
      case '\0':
        /* The format ends inside a conversion. */
        --fmt;
        break;
      default:
        break;
    }
  }
#ifdef DP_COUNTS
  return out->count;
#else
  return 0;
#endif
}

/* ---------------------------------------------------------------------
   The functions */

#if DP_TO_PUTCH
static int dp_to_putch(const char *fmt, va_list ap) {
  struct dp_out out;
#if DP_TO_BUFFER
  out.to_putch = 1;
  out.buf = NULL;
#endif
#if DP_LIMITED
  out.room = 0;
#endif
#ifdef DP_COUNTS
  out.count = 0;
#endif
  return dp_format(&out, fmt, ap);
}
#endif

#if DP_TO_BUFFER
/* Into buf: at most room characters, then the terminating null unless
   terminate is clear (snprintf with a size of 0). */
static int dp_to_buffer(char *buf, size_t room, int terminate, const char *fmt, va_list ap) {
  struct dp_out out;
  int r;
#if DP_TO_PUTCH
  out.to_putch = 0;
#endif
  out.buf = buf;
#if DP_LIMITED
  out.room = room;
#endif
#ifdef DP_COUNTS
  out.count = 0;
#endif
  r = dp_format(&out, fmt, ap);
  if (terminate) *out.buf = '\0';
  return r;
}
#endif

#if DP_FN_PRINTF
int printf(const char *fmt, ...) {
  va_list ap;
  int r;
  va_start(ap, fmt);
  r = dp_to_putch(fmt, ap);
  va_end(ap);
  return r;
}
#endif

#if DP_FN_VPRINTF
int vprintf(const char *fmt, va_list ap) { return dp_to_putch(fmt, ap); }
#endif

#if DP_FN_SPRINTF
int sprintf(char *buf, const char *fmt, ...) {
  va_list ap;
  int r;
  va_start(ap, fmt);
  r = dp_to_buffer(buf, (size_t)-1, 1, fmt, ap);
  va_end(ap);
  return r;
}
#endif

#if DP_FN_VSPRINTF
int vsprintf(char *buf, const char *fmt, va_list ap) {
  return dp_to_buffer(buf, (size_t)-1, 1, fmt, ap);
}
#endif

#if DP_FN_SNPRINTF
int snprintf(char *buf, size_t n, const char *fmt, ...) {
  va_list ap;
  int r;
  va_start(ap, fmt);
  r = dp_to_buffer(buf, n != 0 ? n - 1 : 0, n != 0, fmt, ap);
  va_end(ap);
  return r;
}
#endif

#if DP_FN_VSNPRINTF
int vsnprintf(char *buf, size_t n, const char *fmt, va_list ap) {
  return dp_to_buffer(buf, n != 0 ? n - 1 : 0, n != 0, fmt, ap);
}
#endif

#endif
