// The general utilities of the C library built for the host: conversions
// with the target's ranges (long 32 bits, long long 64), sorting and
// searching, pseudo-random numbers and integer arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clib_host.h"

namespace {

// Runs number parsing, division, sorting, searching and random numbers against expected results.
// The integer parsers share one kind of table row: each loop clears the variant's errno, converts
// the text, then checks value, characters taken and error together. Decimal parsing is compared
// with the host's strtod, except beyond the range of the target's narrower double, where limits
// are written out. Sorting is checked against std::sort, and searching runs on the sorted result.
// The random test depends on the order of its calls, as the generator keeps its state between
// them.
struct IntCase {
  const char *text;
  int base;
  long long value;  // the result in the target's type
  int consumed;     // characters taken; 0 when nothing is converted
  bool range;       // ERANGE
};

TEST(Strtol, ValuesEndsAndRanges) {
  // Covers prefixes, stops and limits. "0x" without a hexadecimal digit after it converts just the
  // 0, so one character is taken. In base 0, "0778" is octal and stops at the 8: 7 * 8 + 7 = 63.
  // Bases 1 and 37 are invalid and convert nothing. An overflowing number is still read to its
  // last digit, 20 characters in the last row.
  const IntCase cases[] = {
      {"  42abc", 10, 42, 4, false},
      {"\t\n+7", 10, 7, 4, false},
      {"-0x1A", 0, -26, 5, false},
      {"0X7fffffff", 16, 2147483647, 10, false},
      {"0x", 16, 0, 1, false},
      {"0xg", 0, 0, 1, false},
      {"0778", 0, 63, 3, false},
      {"1010", 2, 10, 4, false},
      {"zZ", 36, 35 * 36 + 35, 2, false},
      {"+", 10, 0, 0, false},
      {"   ", 10, 0, 0, false},
      {"- 5", 10, 0, 0, false},
      {"12", 1, 0, 0, false},
      {"12", 37, 0, 0, false},
      {"2147483647", 10, 2147483647, 10, false},
      {"2147483648", 10, 2147483647, 10, true},
      {"-2147483648", 10, -2147483648LL, 11, false},
      {"-2147483649", 10, -2147483648LL, 11, true},
      {"99999999999999999999x", 10, 2147483647, 20, true},
  };
  for (const IntCase &c : cases) {
    SCOPED_TRACE(c.text);
    char *end = nullptr;
    // Cleared for each row, or ERANGE from an overflowing row would carry over to the next one.
    zv90_errno = 0;
    long v = zv90_strtol(c.text, &end, c.base);
    EXPECT_EQ(c.value, v);
    // Skipped spaces and the sign count as taken, but only if digits follow: for "+" and "- 5" the
    // end goes back to the start of the text.
    EXPECT_EQ(c.consumed, end - c.text);
    // The host's ERANGE is the expected value, so the library has to use the same number for it.
    EXPECT_EQ(c.range ? ERANGE : 0, zv90_errno);
  }
  EXPECT_EQ(-99, zv90_strtol("-99", nullptr, 10));  // no end pointer
  EXPECT_EQ(123, zv90_atoi(" 123x"));
  EXPECT_EQ(-70000L, zv90_atol("-70000"));
}

TEST(Strtoul, ValuesEndsAndRanges) {
  // A minus sign negates modulo 2 to the 32nd without an error: "-4294967295" gives 1. ERANGE
  // depends on the digits before negation, so "-4294967296" gives the maximum and the error.
  const IntCase cases[] = {
      {"4294967295", 10, 4294967295LL, 10, false},
      {"4294967296", 10, 4294967295LL, 10, true},
      {"-1", 10, 4294967295LL, 2, false},
      {"-4294967295", 10, 1, 11, false},
      {"-4294967296", 10, 4294967295LL, 11, true},
      {"0xffffFFFF", 0, 4294967295LL, 10, false},
      {"017", 0, 15, 3, false},
      {"", 0, 0, 0, false},
  };
  for (const IntCase &c : cases) {
    SCOPED_TRACE(c.text);
    char *end = nullptr;
    zv90_errno = 0;
    // unsigned long is 32 bits on the target: the host's wider one keeps
    // the same low bits.
    uint32_t v = static_cast<uint32_t>(zv90_strtoul(c.text, &end, c.base));
    EXPECT_EQ(static_cast<uint32_t>(c.value), v);
    EXPECT_EQ(c.consumed, end - c.text);
    EXPECT_EQ(c.range ? ERANGE : 0, zv90_errno);
  }
}

TEST(Strtoll, SixtyFourBitValuesInC99) {
  // Both limits and the first value beyond each. The negative limit has a magnitude one larger
  // than the positive one, so it must be accepted without ERANGE.
  const IntCase cases[] = {
      {"9223372036854775807", 10, INT64_MAX, 19, false},
      {"9223372036854775808", 10, INT64_MAX, 19, true},
      {"-9223372036854775808", 10, INT64_MIN, 20, false},
      {"-9223372036854775809", 10, INT64_MIN, 20, true},
      {"0x7fffffffffffffff", 0, INT64_MAX, 18, false},
      {" -077", 0, -63, 5, false},
  };
  for (const IntCase &c : cases) {
    SCOPED_TRACE(c.text);
    char *end = nullptr;
    zv99_errno = 0;
    EXPECT_EQ(c.value, zv99_strtoll(c.text, &end, c.base));
    EXPECT_EQ(c.consumed, end - c.text);
    EXPECT_EQ(c.range ? ERANGE : 0, zv99_errno);
    // Reset so that strtoimax has to set the end itself and can't pass with the pointer strtoll
    // left.
    end = nullptr;
    EXPECT_EQ(c.value, zv99_strtoimax(c.text, &end, c.base));
    EXPECT_EQ(c.consumed, end - c.text);
  }
  // One clearing serves both calls below: the largest value must leave errno at 0, and the number
  // one above it must then set it.
  zv99_errno = 0;
  EXPECT_EQ(UINT64_MAX, zv99_strtoull("18446744073709551615", nullptr, 10));
  EXPECT_EQ(0, zv99_errno);
  EXPECT_EQ(UINT64_MAX, zv99_strtoull("18446744073709551616", nullptr, 10));
  EXPECT_EQ(ERANGE, zv99_errno);
  // Wraps like strtoul, here modulo 2 to the 64th.
  EXPECT_EQ(UINT64_MAX, zv99_strtoumax("-1", nullptr, 10));
  EXPECT_EQ(-1234567890123LL, zv99_atoll("-1234567890123"));
}

TEST(Strtod, DecimalNumbersAsTheHostReadsThem) {
  // Includes incomplete numbers: "1e" and "1e+" stop after the 1, because an exponent without
  // digits isn't part of the number, and "-.e5" has no digits to convert at all.
  const char *texts[] = {"1.5",      "  -2.25e3x", ".5",
                         "5.",       "1e-3",       "12345.6789e-2",
                         "0.000001", "+7",         "1e",
                         "1e+",      "abc",        "-.e5",
                         ".",        "0",          "3.14159265",
                         "6.02e23",  "1.5E+10",    "00012.50",
                         "-0.0",     "1e-7junk",   "123456789012345"};
  for (const char *t : texts) {
    SCOPED_TRACE(t);
    char *ours = nullptr;
    char *host = nullptr;
    zv90_errno = 0;
    double v = zv90_strtod(t, &ours);
    // Compared for exact equality, not within a tolerance, so the last bit of the result counts
    // too.
    EXPECT_EQ(std::strtod(t, &host), v);
    EXPECT_EQ(host - t, ours - t);
    EXPECT_EQ(0, zv90_errno);
  }
  EXPECT_EQ(0.25, zv90_atof("0.25"));
  // 2.5 has an exact binary form, so narrowing to float loses nothing.
  EXPECT_EQ(2.5f, zv99_strtof("2.5", nullptr));
}

TEST(Strtod, ValuesBeyondTheRangeOfDouble) {
  // The C90 build's double is the 24-bit one, the C99 build's 32-bit.
  struct Case {
    // The function and the errno beside it must belong to the same variant, or the check would
    // read a variable the call doesn't touch.
    double (*fn)(const char *, char **);
    int *err;
    const char *text;
    double value;
  } cases[] = {
      {zv90_strtod, &zv90_errno, "1e39", 3.40277175e+38},
      {zv90_strtod, &zv90_errno, "-5e100", -3.40277175e+38},
      {zv90_strtod, &zv90_errno, "3.5e38", 3.40277175e+38},
      {zv99_strtod, &zv99_errno, "1e39", 3.40282347e+38},
      {zv90_strtod, &zv90_errno, "1e-40", 0.0},
      {zv90_strtod, &zv90_errno, "1e-9999", 0.0},
      {zv90_strtod, &zv90_errno, "5e-39", 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    char *end = nullptr;
    *c.err = 0;
    // Too large gives the variant's own largest finite value with the sign kept; too small gives
    // 0. "3.5e38" is just above the 24-bit maximum of about 3.4028e38.
    EXPECT_EQ(c.value, c.fn(c.text, &end));
    // The whole text counts as read even though its value doesn't fit.
    EXPECT_EQ(static_cast<long>(std::strlen(c.text)), end - c.text);
    EXPECT_EQ(ERANGE, *c.err);
  }
}

TEST(Arithmetic, MagnitudesAndDivisions) {
  EXPECT_EQ(5, zv90_abs(-5));
  EXPECT_EQ(5, zv90_abs(5));
  EXPECT_EQ(70000L, zv90_labs(-70000L));
  // Two to the 40th needs more than 32 bits, so a version working in long on the target would lose
  // it.
  EXPECT_EQ(1LL << 40, zv99_llabs(-(1LL << 40)));
  EXPECT_EQ(3LL, zv99_imaxabs(-3LL));
  struct Case {
    // Division truncates toward zero and the remainder takes the sign of n: -7 / 2 is -3 with
    // remainder -1, since -3 * 2 - 1 = -7.
    int n, d, q, r;
  } cases[] = {{7, 2, 3, 1}, {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {0, 5, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " / " + std::to_string(c.d));
    ZvDiv a = zv90_div(c.n, c.d);
    EXPECT_EQ(c.q, a.quot);
    EXPECT_EQ(c.r, a.rem);
    // Scaling by 100000 takes every nonzero dividend beyond 16 bits but keeps it within 32, for
    // example 700000.
    ZvLdiv b = zv90_ldiv(c.n * 100000L, c.d);
    EXPECT_EQ(c.n * 100000L / c.d, b.quot);
    EXPECT_EQ(c.n * 100000L % c.d, b.rem);
    ZvLldiv l = zv99_lldiv(c.n, c.d);
    EXPECT_EQ(c.q, l.quot);
    EXPECT_EQ(c.r, l.rem);
    ZvLldiv m = zv99_imaxdiv(c.n, c.d);
    EXPECT_EQ(c.q, m.quot);
    EXPECT_EQ(c.r, m.rem);
  }
}

int compareInts(const void *a, const void *b) {
  int x = *static_cast<const int *>(a);
  int y = *static_cast<const int *>(b);
  // Gives -1, 0 or 1 from two comparisons; subtracting could overflow for ints far apart.
  return (x > y) - (x < y);
}

// Three-byte records ordered by their middle byte.
int compareMiddle(const void *a, const void *b) {
  // Both bytes are promoted to int, so the difference lies between -255 and 255 and can't
  // overflow.
  return static_cast<const unsigned char *>(a)[1] - static_cast<const unsigned char *>(b)[1];
}

TEST(Sorting, QsortOrdersAndBsearchFinds) {
  // A fixed seed gives the same data in each run on a given host, so a failure can be repeated.
  std::srand(7);
  // Includes an empty array, for which data() may be null, and sizes next to and away from powers
  // of two.
  for (unsigned n : {0u, 1u, 2u, 3u, 7u, 64u, 257u}) {
    SCOPED_TRACE(n);
    std::vector<int> v(n);
    for (int &x : v) x = std::rand() % 50 - 25;  // duplicates and negatives
    std::vector<int> want = v;
    std::sort(want.begin(), want.end());
    zv90_qsort(v.data(), n, sizeof(int), compareInts);
    EXPECT_EQ(want, v);
    // The values lie between -25 and 24, so -26, 25 and 26 also try keys beyond both ends.
    for (int key = -26; key <= 26; ++key) {
      const int *found =
          static_cast<const int *>(zv90_bsearch(&key, v.data(), n, sizeof(int), compareInts));
      if (std::binary_search(want.begin(), want.end(), key)) {
        // Stops the test here on a null result, before the next line reads through the pointer.
        ASSERT_NE(nullptr, found) << key;
        // With duplicates, any equal element is a valid answer, so the value is checked and not
        // the position.
        EXPECT_EQ(key, *found);
      } else {
        EXPECT_EQ(nullptr, found) << key;
      }
    }
  }
  // The first and last byte of each record are equal, so a swap that moved only part of one would
  // leave them different. The middle bytes are distinct, which allows a strict comparison
  // afterwards.
  unsigned char records[][3] = {{1, 9, 1}, {2, 3, 2}, {3, 7, 3}, {4, 1, 4}, {5, 5, 5}};
  zv90_qsort(records, 5, 3, compareMiddle);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(records[i][0], records[i][2]);  // records moved whole
    if (i > 0) {
      EXPECT_LT(records[i - 1][1], records[i][1]);
    }
  }
}

TEST(Random, SeededSequencesRepeatAndStayInRange) {
  std::vector<int> first, again, other;
  // Has to run before anything seeds or draws from zv90_rand in this process, as it records the
  // sequence of an unseeded program.
  for (int i = 0; i < 100; ++i) first.push_back(zv90_rand());
  zv90_srand(1);  // the sequence a program starts with
  for (int i = 0; i < 100; ++i) again.push_back(zv90_rand());
  zv90_srand(2);
  for (int i = 0; i < 100; ++i) other.push_back(zv90_rand());
  // Equality shows that an unseeded start behaves like seed 1, and that seeding again restarts the
  // sequence.
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  for (int v : first) {
    EXPECT_GE(v, 0);
    // 32767 is the largest value of a 16-bit int, the target's return type.
    EXPECT_LE(v, 32767);
  }
}

}  // namespace
