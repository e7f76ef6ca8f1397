// The floating-point routines of the run-time library against the host's
// arithmetic.  The reference result is worked out in the host's long
// double (exact for every sum, product and conversion these formats need,
// and close enough for quotients that rounding it again cannot go wrong)
// and then rounded to the routine's format: to nearest, ties to even, a
// result below the smallest normal number becoming zero of its sign, as
// the routines do.  The 32-bit results must also equal the host float's
// wherever that is a normal number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "intlib_host.h"

namespace {

constexpr uint32_t kNan = 0x7FC00000;

// A 32-bit pattern in a format of frac mantissa bits (23: IEEE single;
// 15: a 24-bit float shifted left 8).
uint32_t roundTo(long double x, int frac) {
  if (std::isnan(x)) return kNan;
  uint32_t sign = std::signbit(x) ? 0x80000000u : 0;
  x = std::fabs(x);
  if (std::isinf(x)) return sign | 0x7F800000u;
  if (x == 0) return sign;
  int e = 0;
  long double q = std::nearbyint(std::ldexp(std::frexp(x, &e), frac + 1));
  if (q == std::ldexp(1.0L, frac + 1)) {
    q /= 2;
    ++e;
  }
  int field = e - 1 + 127;
  if (field >= 255) return sign | 0x7F800000u;
  if (field <= 0) return sign;
  uint32_t m = static_cast<uint32_t>(q) - (1u << frac);
  return sign | static_cast<uint32_t>(field) << 23 | m << (23 - frac);
}

// The value of a 32-bit pattern as the routines read it: numbers below
// the smallest normal one are zero.
long double valueOf(uint32_t bits) {
  bool negative = bits >> 31;
  unsigned e = (bits >> 23) & 0xFF;
  uint32_t m = bits & 0x7FFFFF;
  long double v;
  if (e == 255)
    v = m ? NAN : INFINITY;
  else if (e == 0)
    v = 0;
  else
    v = std::ldexp(1.0L + std::ldexp(static_cast<long double>(m), -23), static_cast<int>(e) - 127);
  return negative ? -v : v;
}

bool subnormal(uint32_t bits) { return (bits & 0x7F800000) == 0 && (bits & 0x7FFFFF) != 0; }

float hostFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

uint32_t bitsOf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// Results equal, any NaN matching any NaN.
::testing::AssertionResult sameFloat(uint32_t got, uint32_t want) {
  bool gotNan = (got & 0x7FFFFFFF) > 0x7F800000, wantNan = (want & 0x7FFFFFFF) > 0x7F800000;
  if (gotNan && wantNan) return ::testing::AssertionSuccess();
  if (got == want) return ::testing::AssertionSuccess();
  char text[64];
  std::snprintf(text, sizeof text, "got 0x%08X, want 0x%08X", got, want);
  return ::testing::AssertionFailure() << text;
}

// The special values of a format and a spread of ordinary ones.
std::vector<uint32_t> specialValues() {
  return {0x00000000, 0x80000000, 0x7F800000, 0xFF800000, 0x7FC00000, 0x3F800000,
          0xBF800000, 0x7F7FFF00, 0xFF7FFF00, 0x00800000, 0x80800000, 0x00400000,
          0x40000000, 0x3F7FFF00, 0x3F800100, 0x4B000000, 0x01000000, 0x7E800000};
}

// A random finite pattern: exponents either anywhere or near the other
// operand's, so that additions both cancel and align far apart.
uint32_t randomPattern(TestRandom &random, uint32_t near, int frac) {
  uint64_t r = random.next();
  uint32_t sign = (r & 1) ? 0x80000000u : 0;
  int e;
  if ((r >> 1) & 1) {
    e = static_cast<int>((near >> 23) & 0xFF) + static_cast<int>((r >> 2) % 9) - 4;
  } else {
    e = 1 + static_cast<int>((r >> 2) % 254);
  }
  if (e < 1) e = 1;
  if (e > 254) e = 254;
  uint32_t m = static_cast<uint32_t>(r >> 16) & 0x7FFFFF;
  m &= ~((1u << (23 - frac)) - 1);
  return sign | static_cast<uint32_t>(e) << 23 | m;
}

// The operand pairs of a format: special values crossed, then random.
std::vector<std::pair<uint32_t, uint32_t>> operandPairs(int frac) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  std::vector<uint32_t> s = specialValues();
  for (uint32_t &v : s) v &= ~((1u << (23 - frac)) - 1);
  for (uint32_t a : s)
    for (uint32_t b : s) pairs.push_back({a, b});
  TestRandom random;
  for (int i = 0; i < 20000; ++i) {
    uint32_t a = randomPattern(random, 0, frac);
    pairs.push_back({a, randomPattern(random, a, frac)});
  }
  return pairs;
}

// One operation: the routine of each format (patterns as 32 bits; a
// 24-bit float's routine gets and gives its 24 bits), the compound
// assignment form, and the exact operation.
struct Operation {
  const char *name;
  uint32_t (*fl)(uint32_t, uint32_t);
  uint32_t (*asfl)(uint32_t *, uint32_t);
  uint32_t (*ft)(uint32_t, uint32_t);
  uint32_t (*asft)(uint32_t *, uint32_t);
  long double (*exact)(long double, long double);
  float (*host)(float, float);
};

const Operation kOperations[] = {
    {"add", zvi_fladd, zvi_asfladd, zvi_ftadd, zvi_asftadd,
     [](long double a, long double b) { return a + b; }, [](float a, float b) { return a + b; }},
    {"sub", zvi_flsub, zvi_asflsub, zvi_ftsub, zvi_asftsub,
     [](long double a, long double b) { return a - b; }, [](float a, float b) { return a - b; }},
    {"mul", zvi_flmul, zvi_asflmul, zvi_ftmul, zvi_asftmul,
     [](long double a, long double b) { return a * b; }, [](float a, float b) { return a * b; }},
    {"div", zvi_fldiv, zvi_asfldiv, zvi_ftdiv, zvi_asftdiv,
     [](long double a, long double b) { return a / b; }, [](float a, float b) { return a / b; }},
};

void PrintTo(const Operation &op, std::ostream *os) { *os << op.name; }

class FloatOperation : public ::testing::TestWithParam<Operation> {};

TEST_P(FloatOperation, Float32MatchesTheHost) {
  const Operation &op = GetParam();
  for (auto [a, b] : operandPairs(23)) {
    uint32_t got = op.fl(a, b);
    EXPECT_TRUE(sameFloat(got, roundTo(op.exact(valueOf(a), valueOf(b)), 23)))
        << op.name << std::hex << " 0x" << a << " 0x" << b;
    // (the host reads numbers below the smallest normal one as they are)
    float host = op.host(hostFloat(a), hostFloat(b));
    if (!subnormal(a) && !subnormal(b) && std::isnormal(host)) {
      EXPECT_TRUE(sameFloat(got, bitsOf(host))) << op.name;
    }
    uint32_t object = a;
    EXPECT_EQ(op.asfl(&object, b), got);
    EXPECT_EQ(object, got);
  }
}

TEST_P(FloatOperation, Float24RoundsTheExactResult) {
  const Operation &op = GetParam();
  for (auto [a, b] : operandPairs(15)) {
    uint32_t a24 = a >> 8, b24 = b >> 8;
    uint32_t got = op.ft(a24, b24);
    EXPECT_LE(got, 0xFFFFFFu);
    EXPECT_TRUE(sameFloat(got << 8, roundTo(op.exact(valueOf(a), valueOf(b)), 15)))
        << op.name << std::hex << " 0x" << a24 << " 0x" << b24;
    uint32_t object = a24;
    EXPECT_EQ(op.asft(&object, b24), got);
    EXPECT_EQ(object, got);
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, FloatOperation, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation> &info) {
                           return std::string(info.param.name);
                         });

TEST(FloatCompare, GreaterOrEqualAndEqual) {
  for (int frac : {23, 15})
    for (auto [a, b] : operandPairs(frac)) {
      long double x = valueOf(a), y = valueOf(b);
      if (frac == 23) {
        EXPECT_EQ(zvi_flge(a, b), x >= y ? 1 : 0) << std::hex << a << " " << b;
        EXPECT_EQ(zvi_fleq(a, b), x == y ? 1 : 0) << std::hex << a << " " << b;
        EXPECT_EQ(zvi_fleq(a, a), x == x ? 1 : 0) << std::hex << a;
      } else {
        EXPECT_EQ(zvi_ftge(a >> 8, b >> 8), x >= y ? 1 : 0) << std::hex << a << " " << b;
      }
    }
  // numbers below the smallest normal one equal zero
  EXPECT_EQ(zvi_fleq(0x00000001, 0x80000000), 1);
  EXPECT_EQ(zvi_flge(0x80000001, 0x00000000), 1);
}

TEST(FloatNegate, ChangesTheSignBitOnly) {
  for (uint32_t v : specialValues()) {
    EXPECT_EQ(zvi_flneg(v), v ^ 0x80000000u);
    EXPECT_EQ(zvi_ftneg(v >> 8), (v >> 8) ^ 0x800000u);
  }
}

// The integer part modulo 2^bits (32 or 64), as the routines define it.
uint64_t truncated(long double v, int bits = 32) {
  if (!std::isfinite(v)) return 0;
  long double t = std::fmod(std::trunc(std::fabs(v)), std::ldexp(1.0L, bits));
  uint64_t u = static_cast<uint64_t>(t);
  if (v < 0) u = 0 - u;
  return bits == 64 ? u : u & 0xFFFFFFFFu;
}

TEST(FloatConvert, ToInteger) {
  std::vector<uint32_t> values = specialValues();
  for (uint32_t v : {0x4F000000u, 0xCF000000u, 0x4F7FFFFFu, 0x4F800000u, 0x3F7FFFFFu, 0xBFC00000u,
                     0x5F000000u, 0x4EFFFFFFu})
    values.push_back(v);
  TestRandom random;
  for (int i = 0; i < 5000; ++i) {
    uint32_t p = randomPattern(random, 0x4B000000, 23);
    values.push_back(p);
  }
  for (uint32_t v : values) {
    EXPECT_EQ(static_cast<uint32_t>(zvi_fltol(v)), truncated(valueOf(v))) << std::hex << v;
    uint32_t v24 = v >> 8;
    EXPECT_EQ(static_cast<uint32_t>(zvi_fttol(v24)), truncated(valueOf(v24 << 8)))
        << std::hex << v24;
  }
  // the values a long and an unsigned long hold convert exactly
  EXPECT_EQ(zvi_fltol(0xCF000000), INT32_MIN);
  EXPECT_EQ(static_cast<uint32_t>(zvi_fltol(0x4F7FFFFF)), 0xFFFFFF00u);
}

TEST(FloatConvert, ToInteger64) {
  std::vector<uint32_t> values = specialValues();
  // 2^63 and -2^63, the largest float below 2^64, 2^64 (0 modulo 2^64),
  // 2^32 and its neighbours, a fraction below 1 and below -1
  for (uint32_t v : {0x5F000000u, 0xDF000000u, 0x5F7FFFFFu, 0x5F800000u, 0x4F800000u, 0x4F7FFFFFu,
                     0xCF800001u, 0x3F7FFFFFu, 0xBFC00000u, 0x6F000000u})
    values.push_back(v);
  TestRandom random;
  for (int i = 0; i < 5000; ++i) values.push_back(randomPattern(random, 0x5E000000, 23));
  for (uint32_t v : values)
    EXPECT_EQ(static_cast<uint64_t>(zvi_fltoo(v)), truncated(valueOf(v), 64)) << std::hex << v;
  // the values a long long and an unsigned long long hold convert exactly
  EXPECT_EQ(zvi_fltoo(0xDF000000), INT64_MIN);
  EXPECT_EQ(static_cast<uint64_t>(zvi_fltoo(0x5F7FFFFF)), 0xFFFFFF0000000000ull);
}

TEST(FloatConvert, FromIntegers) {
  std::vector<uint64_t> values = edge_values(64);
  TestRandom random;
  for (int i = 0; i < 5000; ++i) {
    uint64_t r = random.next();
    values.push_back(r >> (r & 63));
  }
  for (uint64_t v : values) {
    auto u8 = static_cast<uint8_t>(v);
    auto u16 = static_cast<uint16_t>(v);
    auto u24 = static_cast<uint32_t>(v & 0xFFFFFF);
    auto u32 = static_cast<uint32_t>(v);
    int32_t s24 = static_cast<int32_t>(u24 ^ 0x800000) - 0x800000;
    auto ft = [](long double x) { return roundTo(x, 15) >> 8; };
    EXPECT_EQ(zvi_lbtoft(u8), ft(u8));
    EXPECT_EQ(zvi_abtoft(static_cast<int8_t>(u8)), ft(static_cast<int8_t>(u8)));
    EXPECT_EQ(zvi_lwtoft(u16), ft(u16));
    EXPECT_EQ(zvi_awtoft(static_cast<int16_t>(u16)), ft(static_cast<int16_t>(u16)));
    EXPECT_EQ(zvi_lttoft(u24), ft(u24)) << u24;
    EXPECT_EQ(zvi_attoft(s24), ft(s24)) << s24;
    EXPECT_EQ(zvi_lltoft(u32), ft(u32)) << u32;
    EXPECT_EQ(zvi_altoft(static_cast<int32_t>(u32)), ft(static_cast<int32_t>(u32)));
    EXPECT_EQ(zvi_lotoft(v), ft(static_cast<long double>(v))) << v;
    EXPECT_EQ(zvi_aotoft(static_cast<int64_t>(v)), ft(static_cast<int64_t>(v))) << v;
    EXPECT_EQ(zvi_xxtofl(u32, 0), roundTo(u32, 23)) << u32;
    EXPECT_EQ(zvi_xxtofl(u32, 1), roundTo(static_cast<int32_t>(u32), 23)) << u32;
    EXPECT_EQ(zvi_xxtofl(u32, 0), bitsOf(static_cast<float>(u32)));
    EXPECT_EQ(zvi_xotofl(v, 0), roundTo(static_cast<long double>(v), 23)) << v;
    EXPECT_EQ(zvi_xotofl(v, 1), roundTo(static_cast<int64_t>(v), 23)) << v;
  }
}

TEST(FloatConvert, Float24Format) {
  // sign in bit 23, the exponent of the 32-bit float in bits 15 to 22, a
  // 15-bit mantissa: the code generator's constants of 1.0 and -2.5
  EXPECT_EQ(zvi_lbtoft(1), 0x3F8000u);
  EXPECT_EQ(zvi_ftdiv(zvi_awtoft(-5), zvi_lbtoft(2)), 0xC02000u);
  EXPECT_EQ(zvi_awtoft(-32768), 0xC70000u);
  // widening to a 32-bit float keeps the value
  for (uint32_t v : specialValues())
    EXPECT_TRUE(sameFloat(zvi_ftoa(v >> 8), (v >> 8) << 8)) << std::hex << v;
}

}  // namespace
