// The integer routines of the run-time library against the host's own
// arithmetic, width by width: every pair of bytes, and for the wider types
// the edge values of the width crossed with each other and with random
// values.  Division by zero gives what the routines' sources write down:
// an unsigned quotient with every bit set, a signed quotient of -1 (or 1
// for a negative dividend), and the dividend as the remainder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "intlib_host.h"

namespace {

// One width's routines, called through 64-bit values: operands are passed
// in the width's bits, results come back zero-extended (unsigned) or
// sign-extended (signed).
struct Width {
  const char *name;
  unsigned bits;
  uint64_t (*mul)(uint64_t, uint64_t);
  uint64_t (*udiv)(uint64_t, uint64_t);
  uint64_t (*umod)(uint64_t, uint64_t);
  int64_t (*sdiv)(int64_t, int64_t);
  int64_t (*smod)(int64_t, int64_t);
};

int64_t sx24(uint64_t v) { return static_cast<int64_t>((v & 0xFFFFFF) ^ 0x800000) - 0x800000; }

const Width kWidths[] = {
    {"8", 8, [](uint64_t a, uint64_t b) -> uint64_t { return zvi_bmul(a, b); },
     [](uint64_t a, uint64_t b) -> uint64_t { return zvi_lbdiv(a, b); },
     [](uint64_t a, uint64_t b) -> uint64_t { return zvi_lbmod(a, b); },
     [](int64_t a, int64_t b) -> int64_t { return zvi_abdiv(a, b); },
     [](int64_t a, int64_t b) -> int64_t { return zvi_abmod(a, b); }},
    {"16", 16, [](uint64_t a, uint64_t b) -> uint64_t { return zvi_wmul(a, b); },
     [](uint64_t a, uint64_t b) -> uint64_t { return zvi_lwdiv(a, b); },
     [](uint64_t a, uint64_t b) -> uint64_t { return zvi_lwmod(a, b); },
     [](int64_t a, int64_t b) -> int64_t { return zvi_awdiv(a, b); },
     [](int64_t a, int64_t b) -> int64_t { return zvi_awmod(a, b); }},
    {"24", 24, [](uint64_t a, uint64_t b) -> uint64_t { return zvi_tmul(a, b); },
     [](uint64_t a, uint64_t b) -> uint64_t { return zvi_ltdiv(a, b); },
     [](uint64_t a, uint64_t b) -> uint64_t { return zvi_ltmod(a, b); },
     [](int64_t a, int64_t b) -> int64_t { return sx24(zvi_atdiv(a, b)); },
     [](int64_t a, int64_t b) -> int64_t { return sx24(zvi_atmod(a, b)); }},
    {"32", 32, [](uint64_t a, uint64_t b) -> uint64_t { return zvi_lmul(a, b); },
     [](uint64_t a, uint64_t b) -> uint64_t { return zvi_lldiv(a, b); },
     [](uint64_t a, uint64_t b) -> uint64_t { return zvi_llmod(a, b); },
     [](int64_t a, int64_t b) -> int64_t { return zvi_aldiv(a, b); },
     [](int64_t a, int64_t b) -> int64_t { return zvi_almod(a, b); }},
    {"64", 64, [](uint64_t a, uint64_t b) -> uint64_t { return zvi_omul(a, b); },
     [](uint64_t a, uint64_t b) -> uint64_t { return zvi_lodiv(a, b); },
     [](uint64_t a, uint64_t b) -> uint64_t { return zvi_lomod(a, b); },
     [](int64_t a, int64_t b) -> int64_t { return zvi_aodiv(a, b); },
     [](int64_t a, int64_t b) -> int64_t { return zvi_aomod(a, b); }},
};

uint64_t maskOf(unsigned bits) { return bits == 64 ? ~0ULL : (1ULL << bits) - 1; }

int64_t signedOf(uint64_t v, unsigned bits) {
  if (bits == 64) return static_cast<int64_t>(v);
  uint64_t sign = 1ULL << (bits - 1);
  return static_cast<int64_t>((v & maskOf(bits)) ^ sign) - static_cast<int64_t>(sign);
}

// Checks every routine of a width on one pair of operands (their low bits).
void checkPair(const Width &w, uint64_t a, uint64_t b) {
  uint64_t m = maskOf(w.bits);
  a &= m;
  b &= m;
  std::string where =
      std::string(w.name) + "-bit a=" + std::to_string(a) + " b=" + std::to_string(b);
  EXPECT_EQ(w.mul(a, b), (a * b) & m) << "mul " << where;
  int64_t sa = signedOf(a, w.bits), sb = signedOf(b, w.bits);
  if (b == 0) {
    EXPECT_EQ(w.udiv(a, 0), m) << "udiv " << where;
    EXPECT_EQ(w.umod(a, 0), a) << "umod " << where;
    EXPECT_EQ(w.sdiv(sa, 0), sa < 0 ? 1 : -1) << "sdiv " << where;
    EXPECT_EQ(w.smod(sa, 0), sa) << "smod " << where;
    return;
  }
  EXPECT_EQ(w.udiv(a, b), a / b) << "udiv " << where;
  EXPECT_EQ(w.umod(a, b), a % b) << "umod " << where;
  int64_t smallest = signedOf(1ULL << (w.bits - 1), w.bits);
  if (sa == smallest && sb == -1) {
    // the one quotient that does not fit: it wraps to the dividend
    EXPECT_EQ(w.sdiv(sa, sb), sa) << "sdiv " << where;
    EXPECT_EQ(w.smod(sa, sb), 0) << "smod " << where;
    return;
  }
  EXPECT_EQ(w.sdiv(sa, sb), sa / sb) << "sdiv " << where;
  EXPECT_EQ(w.smod(sa, sb), sa % sb) << "smod " << where;
}

void PrintTo(const Width &w, std::ostream *os) { *os << w.name << "-bit"; }

class IntegerWidth : public ::testing::TestWithParam<Width> {};

TEST_P(IntegerWidth, EdgeValuesCrossed) {
  const Width &w = GetParam();
  std::vector<uint64_t> edges = edge_values(w.bits);
  for (uint64_t a : edges)
    for (uint64_t b : edges) checkPair(w, a, b);
}

TEST_P(IntegerWidth, RandomValuesAndEdges) {
  const Width &w = GetParam();
  TestRandom random;
  std::vector<uint64_t> edges = edge_values(w.bits);
  for (int i = 0; i < 4000; ++i) {
    uint64_t a = random.next(), b = random.next();
    // narrow divisors too, so that quotients are large
    unsigned shift = static_cast<unsigned>(random.next() % w.bits);
    checkPair(w, a, b);
    checkPair(w, a, (b & maskOf(w.bits)) >> shift);
    checkPair(w, a, edges[i % edges.size()]);
    checkPair(w, edges[i % edges.size()], b >> shift);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, IntegerWidth, ::testing::ValuesIn(kWidths),
                         [](const ::testing::TestParamInfo<Width> &info) {
                           return std::string("bits") + info.param.name;
                         });

TEST(IntegerBytes, EveryPair) {
  for (unsigned a = 0; a < 256; ++a)
    for (unsigned b = 0; b < 256; ++b) {
      checkPair(kWidths[0], a, b);
      EXPECT_EQ(zvi_lbmul(a, b), a * b) << a << " * " << b;
    }
}

TEST(IntegerAssign, StoresAndReturnsTheProduct) {
  uint32_t l = 0x12345678;
  EXPECT_EQ(zvi_aslmul(&l, 0x9ABCDEF1), 0x12345678u * 0x9ABCDEF1u);
  EXPECT_EQ(l, 0x12345678u * 0x9ABCDEF1u);
  uint64_t o = 0x123456789ABCDEFULL;
  EXPECT_EQ(zvi_asomul(&o, 0xFEDCBA9876543211ULL), 0x123456789ABCDEFULL * 0xFEDCBA9876543211ULL);
  EXPECT_EQ(o, 0x123456789ABCDEFULL * 0xFEDCBA9876543211ULL);
}

}  // namespace
