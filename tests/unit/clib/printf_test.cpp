// The printf family of the C library (doprnt.c) built for the host: each
// format of the tables gives what the host's printf gives, in the complete
// builds of both variants and in builds tailored as the driver tailors
// them.  Values stay within the target's ranges (int 16 bits, long 32).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "clib_host.h"

#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace {

// Checks formatted output by running the same format and arguments through the library and the
// host's snprintf, then comparing text and returned count. Where the host can't serve as a model,
// as with %n, an unfinished conversion or a null string, the expected text is written out. Output
// of printf, putchar and puts takes another path: the library calls putch, which appends to one
// string for each variant, and the take functions return and clear it. Those strings outlive a
// single test, so a test that reads them empties them first.
std::string putch90;
std::string putch99;

}  // namespace

// The library calls this by its C name for each character it prints, hence the C linkage and the
// place outside the unnamed namespace.
extern "C" void zv90_putch(char c) { putch90 += c; }
extern "C" void zv99_putch(char c) { putch99 += c; }

// The exchange returns the gathered text and leaves an empty string in one step, so no output is
// reported twice.
std::string takePutch90() { return std::exchange(putch90, std::string()); }
std::string takePutch99() { return std::exchange(putch99, std::string()); }

namespace {

using SprintfFn = int (*)(char *, const char *, ...);

// The format, formatted by fn and by the host: the same text and the same
// count.
template <typename... A>
void expectLikeHost(SprintfFn fn, const char *fmt, A... args) {
  // The library's sprintf knows no limit, so each format has to produce fewer than 512 characters.
  char got[512];
  char want[512];
  // With a fill of '#' instead of zeros, a missing terminator shows up as extra characters in the
  // comparison.
  std::memset(got, '#', sizeof got);
  int r = fn(got, fmt, args...);
  int w = std::snprintf(want, sizeof want, fmt, args...);
  EXPECT_STREQ(want, got) << "format \"" << fmt << "\"";
  EXPECT_EQ(w, r) << "format \"" << fmt << "\"";
}

// Both have the same signature, so one loop runs each table on the two complete builds.
const SprintfFn bothVariants[] = {zv90_sprintf, zv99_sprintf};

TEST(Printf, Integers) {
  for (SprintfFn fn : bothVariants) {
    expectLikeHost(fn, "%d %i %u %x %X %o", 42, -42, 42u, 0xbeefu, 0xbeefu, 8u);
    // The limits of a 16-bit int, signed and unsigned, and zero in hexadecimal.
    expectLikeHost(fn, "%d %d %u %x", 32767, -32768, 65535u, 0u);
    expectLikeHost(fn, "[%5d][%-5d][%05d][%+d][% d][%+d][% d]", 42, 42, 42, 42, 42, -3, -3);
    // A precision sets the least number of digits and switches the 0 flag off: %08.3d of 7 is five
    // spaces and 007. Zero with precision 0 has no digits, so %5.0d gives five spaces.
    expectLikeHost(fn, "[%.3d][%8.3d][%-8.3d][%08.3d][%.0d][%5.0d]", 7, 7, 7, 7, 0, 0);
    // Zero gets no 0x prefix. For octal, # only makes sure of a leading zero: %#.3o of 8 is 010,
    // as the precision has already supplied it.
    expectLikeHost(fn, "%#x %#X %#o %#o %#x %#.3o %#5x", 255u, 255u, 8u, 0u, 0u, 8u, 1u);
    // Zero padding goes between sign or prefix and digits: +00012 and 0x0000ab. With the - flag
    // the spaces follow instead.
    expectLikeHost(fn, "[%-+6d][%0+6d][% 06d][%-#8x][%#08x]", 12, 12, 12, 0xabu, 0xabu);
    expectLikeHost(fn, "%ld %lu %lx %lX %lo %li", -123456789L, 4000000000UL, 0xdeadbeefUL,
                   0xdeadbeefUL, 01234567UL, 2147483647L);
    // The lowest 32-bit value is built by subtraction, because 2147483648 itself doesn't fit a
    // 32-bit long.
    expectLikeHost(fn, "%ld %+ld %12ld|%-12ld|", -2147483647L - 1, 5L, -77L, 77L);
    // The hh length cuts the promoted argument back to a byte, so 0x1ff prints as ff.
    expectLikeHost(fn, "%hd %hu %hx %hhd %hhu %hhx", -5, 65535, 0xffff, -3, 250, 0x1ff);
    // Each * takes an int ahead of the value. A negative width means left-justified: -4 with 9
    // gives 9 and three spaces.
    expectLikeHost(fn, "%*d|%-*d|%.*d|%*.*d|%*d", 6, 1, 6, 2, 4, 3, 8, 4, 5, -4, 9);
  }
}

TEST(Printf, CharactersAndStrings) {
  for (SprintfFn fn : bothVariants) {
    expectLikeHost(fn, "%c%c%c [%3c] [%-3c]", 'a', 'b', 'c', 'x', 'y');
    // For strings the precision is an upper limit, applied before padding: %10.3s of "hello" is
    // seven spaces and "hel".
    expectLikeHost(fn, "%s|%10s|%-10s|%.2s|%10.3s|%-10.3s|%.0s|", "hello", "hi", "hi", "hello",
                   "hello", "hello", "x");
    expectLikeHost(fn, "%s%s%s", "", "a", "");
    expectLikeHost(fn, "%%|%d%%|100%%", 5);
    expectLikeHost(fn, "plain text, no conversion");
    expectLikeHost(fn, "%.*s|%*s", 3, "abcdef", -6, "ab");
  }
}

TEST(Printf, Floats) {
  for (SprintfFn fn : bothVariants) {
    expectLikeHost(fn, "%f %f %f %f %f", 1.5, -2.25, 0.0, 123456.789, 1e-7);
    // Halves that binary holds exactly round to even.
    expectLikeHost(fn, "%.0f %.0f %.0f %.0f %.1f %.2f %.3f", 0.5, 1.5, 2.5, 3.5, 0.25, 0.125,
                   0.0625);
    // Rounding can carry into a new digit: 9.96 becomes 10.0 and 99.5 becomes 100.
    expectLikeHost(fn, "%.2f %.2f %.1f %.0f", 0.006, 0.004, 9.96, 99.5);
    // The # flag keeps the decimal point even with no digits after it, so 3.0 gives "3.".
    expectLikeHost(fn, "[%10.3f][%-10.2f][%010.2f][%+f][% f][%#.0f]", 3.14159, 2.5, -2.5, 1.0, 1.0,
                   3.0);
    expectLikeHost(fn, "%e %E %.3e %.0e %e %e", 1.5, 12345.678, 0.000123456, 5.0, 0.0, -9.5e-21);
    expectLikeHost(fn, "%5.1e|%-12.3E|%012e|%+.2e|%#.0e", 123.456, 0.001, -9.87, 1e22, 7.0);
    expectLikeHost(fn, "%e %e %.2e", 9.999999e9, 3.4e38, 9.995);
    // %g changes to exponent form when the exponent is below -4 or reaches the precision, 6 by
    // default: 100000 and 0.0001 stay plain, 1e+06 and 1e-05 don't.
    expectLikeHost(fn, "%g %g %g %g %g %g", 1.5, 100000.0, 1000000.0, 0.0001, 0.00001, 123.456);
    expectLikeHost(fn, "%G %.3g %#g %g %.10g %.1g", 1e-10, 3.14159, 1.0, 0.0, 1.0 / 3, 0.05);
    // The exponent has to be taken after rounding: 9.9999999 at six digits becomes 10. With #
    // trailing zeros and the point stay, as in "100.".
    expectLikeHost(fn, "%g %g %#.3g %-10g| %+g %010g", 9.9999999, 0.099999, 100.0, 2.5, 7.0, -1.5);
    expectLikeHost(fn, "%.15f %.14e %.15g", 0.1, 2.0 / 3, 1.0 / 7);
    expectLikeHost(fn, "%f %.2f %e", 1e15, -45035996.5, 1.5e-38);
  }
}

TEST(Printf, C99LengthModifiersAndHexFloats) {
  expectLikeHost(zv99_sprintf, "%lld %llu %llx %llX %llo", -1234567890123LL,
                 18446744073709551615ULL, 0x123456789abcULL, 0xfedcba9876543210ULL, 077ULL);
  expectLikeHost(zv99_sprintf, "%jd %ju %zu %zx %td", (long long)-7, (unsigned long long)7, 5u,
                 255u, -9);
  expectLikeHost(zv99_sprintf, "%a %a %a %A %a %a", 1.0, 1.5, 0.1, -255.5, 0.0, 1e-10);
  // Rounding happens on hexadecimal digits: 1.5 is 0x1.8p+0, an exact half at precision 0, while
  // 2.5 is 0x1.4p+1 and lies below the half.
  expectLikeHost(zv99_sprintf, "%.2a %.0a %.0a %.1a %#.0a %12.3a|%-12a|%+a", 1.999, 1.5, 2.5, 1.97,
                 1.0, 3.0, 0.5, 2.0);
  expectLikeHost(zv99_sprintf, "%F %.1F %E %G", 2.5, 1e10, 1.0, 1e-20);
}

TEST(Printf, Pointers) {
  for (SprintfFn fn : bothVariants) {
    int object = 0;
    expectLikeHost(fn, "%p|%10p|%-10p|", (void *)&object, (void *)0xabc, (void *)0xabc);
  }
}

TEST(Printf, CountStoresTheCharactersSoFar) {
  for (SprintfFn fn : bothVariants) {
    char buf[64];
    // Starting at -1 tells a stored 0, as the first %n gives, from no store at all.
    int n1 = -1, n2 = -1, n3 = -1;
    long ln = -1;
    short hn = -1;
    // The counts grow with the output: 0 at the start, 3 after "abc", 6 after " de" and 11 after
    // the five-wide number.
    int r = fn(buf, "%nabc%n de%ln%5d%hn", &n1, &n2, &ln, 7, &hn, &n3);
    EXPECT_STREQ("abc de    7", buf);
    EXPECT_EQ(11, r);
    EXPECT_EQ(0, n1);
    EXPECT_EQ(3, n2);
    EXPECT_EQ(6L, ln);
    EXPECT_EQ(11, hn);
    EXPECT_EQ(-1, n3);  // no conversion follows %hn: nothing more is read
  }
}

TEST(Printf, FormatEndingInsideAConversion) {
  for (SprintfFn fn : bothVariants) {
    char buf[32];
    EXPECT_EQ(3, fn(buf, "abc%"));
    EXPECT_STREQ("abc", buf);
    // The flag and width have been read when the format ends, yet they add neither padding nor
    // count.
    EXPECT_EQ(3, fn(buf, "abc%-5"));
    EXPECT_STREQ("abc", buf);
  }
}

TEST(Printf, NullStringIsWrittenAsNull) {
  char buf[32];
  zv90_sprintf(buf, "[%s]", static_cast<const char *>(nullptr));
  EXPECT_STREQ("[(null)]", buf);
}

TEST(Printf, PutchGetsWhatPrintfPutcharAndPutsWrite) {
  // Drops whatever earlier tests in this process printed.
  takePutch90();
  EXPECT_EQ(7, zv90_printf("%s=%04d\n", "x", 42));
  EXPECT_EQ('!', zv90_putchar('!'));
  // puts adds the newline itself, which is why the expected text has one after "line".
  EXPECT_EQ(0, zv90_puts("line"));
  EXPECT_EQ("x=0042\n!line\n", takePutch90());
  takePutch99();
  EXPECT_EQ(4, zv99_printf("%lld", -123LL));
  EXPECT_EQ("-123", takePutch99());
}

// A va_list can only be started inside a variadic function, so this wrapper and the next two build
// one. The result is kept in r so that va_end runs before returning.
int callVsprintf(char *buf, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = zv90_vsprintf(buf, fmt, ap);
  va_end(ap);
  return r;
}

int callVprintf(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = zv99_vprintf(fmt, ap);
  va_end(ap);
  return r;
}

int callVsnprintf(char *buf, unsigned n, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = zv99_vsnprintf(buf, n, fmt, ap);
  va_end(ap);
  return r;
}

TEST(Printf, VariantsTakingAnArgumentList) {
  char buf[64];
  EXPECT_EQ(8, callVsprintf(buf, "%d-%s-%x", 12, "ab", 0x1fu));
  EXPECT_STREQ("12-ab-1f", buf);
  takePutch99();
  // 2.25 is an exact half at one decimal and rounds to the even 2.2, padded to five characters.
  EXPECT_EQ(5, callVprintf("%5.1f", 2.25));
  EXPECT_EQ("  2.2", takePutch99());
  EXPECT_EQ(7, callVsnprintf(buf, 4, "%s", "abcdefg"));
  EXPECT_STREQ("abc", buf);
}

TEST(Printf, SnprintfCutsAtTheSizeAndCountsEverything) {
  struct Case {
    unsigned size;
    const char *stored;
  } cases[] = {{0, "########"},    {1, ""}, {5, "hell"}, {11, "hello worl"}, {12, "hello world"},
               {40, "hello world"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    char buf[48];
    std::memset(buf, '#', sizeof buf);
    // With size 0 nothing may be written, so the buffer needs its own terminator: the comparison
    // then sees eight '#'. Longer results overwrite it.
    buf[8] = '\0';
    EXPECT_EQ(11, zv99_snprintf(buf, c.size, "%s %s", "hello", "world"));
    EXPECT_STREQ(c.stored, buf);
  }
  // Asking for the length alone: no buffer is needed when the size is 0.
  EXPECT_EQ(3, zv99_snprintf(nullptr, 0, "%d", 123));
}

// The C90 build that the driver makes for a program whose formats use
// sprintf with d, s and x, the "-" and "0" flags and widths.
TEST(Printf, TailoredC90BuildHandlesItsFeatures) {
  // The format keeps to the features this build has, so a feature may be used here only if the
  // build includes it.
  expectLikeHost(zvt90_sprintf, "%d|%5d|%-5d|%05d|%x|%4x|%s|%8s|%-8s|", -12, 34, 56, -78, 0xabu,
                 0xcu, "str", "right", "left");
  expectLikeHost(zvt90_sprintf, "text only");
}

// The C99 build for snprintf with l, u, X, c, widths, precisions and every
// flag.
TEST(Printf, TailoredC99BuildHandlesItsFeatures) {
  char buf[64];
  char want[64];
  // expectLikeHost can't be used, because this function takes a size as well, so the comparison
  // with the host is spelled out.
  int r = zvt99_snprintf(buf, sizeof buf, "%lu|%#lX|%.3lu|%-4c|%%|%.2X", 4000000000UL, 0xbeefUL,
                         7UL, 'q', 0x5u);
  int w = std::snprintf(want, sizeof want, "%lu|%#lX|%.3lu|%-4c|%%|%.2X", 4000000000UL, 0xbeefUL,
                        7UL, 'q', 0x5u);
  EXPECT_STREQ(want, buf);
  EXPECT_EQ(w, r);
  // Room for two digits and the terminator, while the count still covers all ten digits.
  EXPECT_EQ(10, zvt99_snprintf(buf, 3, "%lu", 4000000000UL));
  EXPECT_STREQ("40", buf);
}

}  // namespace
