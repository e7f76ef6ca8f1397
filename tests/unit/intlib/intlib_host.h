// The host build of the run-time library (see CMakeLists.txt): its
// routines under the prefix zvi_, in the host's fixed-width types (a
// 24-bit value travels in 32 bits), and the values the tests draw from.
#ifndef INTLIB_HOST_H
#define INTLIB_HOST_H

#include <cstdint>
#include <vector>

extern "C" {
uint8_t zvi_bmul(uint8_t, uint8_t);
uint16_t zvi_lbmul(uint8_t, uint8_t);
uint16_t zvi_wmul(uint16_t, uint16_t);
uint32_t zvi_tmul(uint32_t, uint32_t);
uint32_t zvi_lmul(uint32_t, uint32_t);
uint64_t zvi_omul(uint64_t, uint64_t);
uint32_t zvi_aslmul(uint32_t *, uint32_t);
uint64_t zvi_asomul(uint64_t *, uint64_t);

uint8_t zvi_lbdiv(uint8_t, uint8_t);
uint8_t zvi_lbmod(uint8_t, uint8_t);
int8_t zvi_abdiv(int8_t, int8_t);
int8_t zvi_abmod(int8_t, int8_t);
uint16_t zvi_lwdiv(uint16_t, uint16_t);
uint16_t zvi_lwmod(uint16_t, uint16_t);
int16_t zvi_awdiv(int16_t, int16_t);
int16_t zvi_awmod(int16_t, int16_t);
uint32_t zvi_ltdiv(uint32_t, uint32_t);
uint32_t zvi_ltmod(uint32_t, uint32_t);
int32_t zvi_atdiv(int32_t, int32_t);
int32_t zvi_atmod(int32_t, int32_t);
uint32_t zvi_lldiv(uint32_t, uint32_t);
uint32_t zvi_llmod(uint32_t, uint32_t);
int32_t zvi_aldiv(int32_t, int32_t);
int32_t zvi_almod(int32_t, int32_t);
uint64_t zvi_lodiv(uint64_t, uint64_t);
uint64_t zvi_lomod(uint64_t, uint64_t);
int64_t zvi_aodiv(int64_t, int64_t);
int64_t zvi_aomod(int64_t, int64_t);

uint32_t zvi_fladd(uint32_t, uint32_t);
uint32_t zvi_flsub(uint32_t, uint32_t);
uint32_t zvi_flmul(uint32_t, uint32_t);
uint32_t zvi_fldiv(uint32_t, uint32_t);
uint32_t zvi_asfladd(uint32_t *, uint32_t);
uint32_t zvi_asflsub(uint32_t *, uint32_t);
uint32_t zvi_asflmul(uint32_t *, uint32_t);
uint32_t zvi_asfldiv(uint32_t *, uint32_t);
uint32_t zvi_flneg(uint32_t);
uint8_t zvi_flge(uint32_t, uint32_t);
uint8_t zvi_fleq(uint32_t, uint32_t);
int32_t zvi_fltol(uint32_t);
int64_t zvi_fltoo(uint32_t);
uint32_t zvi_xxtofl(uint32_t, uint8_t);
uint32_t zvi_xotofl(uint64_t, uint8_t);

uint32_t zvi_ftadd(uint32_t, uint32_t);
uint32_t zvi_ftsub(uint32_t, uint32_t);
uint32_t zvi_ftmul(uint32_t, uint32_t);
uint32_t zvi_ftdiv(uint32_t, uint32_t);
uint32_t zvi_asftadd(uint32_t *, uint32_t);
uint32_t zvi_asftsub(uint32_t *, uint32_t);
uint32_t zvi_asftmul(uint32_t *, uint32_t);
uint32_t zvi_asftdiv(uint32_t *, uint32_t);
uint32_t zvi_ftneg(uint32_t);
uint8_t zvi_ftge(uint32_t, uint32_t);
int32_t zvi_fttol(uint32_t);
uint32_t zvi_ftoa(uint32_t);
uint32_t zvi_lbtoft(uint8_t);
uint32_t zvi_abtoft(int8_t);
uint32_t zvi_lwtoft(uint16_t);
uint32_t zvi_awtoft(int16_t);
uint32_t zvi_lttoft(uint32_t);
uint32_t zvi_attoft(int32_t);
uint32_t zvi_lltoft(uint32_t);
uint32_t zvi_altoft(int32_t);
uint32_t zvi_lotoft(uint64_t);
uint32_t zvi_aotoft(int64_t);
}

// A fixed pseudo-random sequence (the same values on every run).
class TestRandom {
 public:
  uint64_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_ ^ (state_ >> 29);
  }

 private:
  uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

// The values at the edges of a width: 0 to 3, the largest and smallest
// values and their neighbours, powers of two and their neighbours.
inline std::vector<uint64_t> edge_values(unsigned bits) {
  uint64_t mask = bits == 64 ? ~0ULL : (1ULL << bits) - 1;
  std::vector<uint64_t> v = {0, 1, 2, 3, mask, mask - 1};
  for (unsigned b = 1; b < bits; ++b) {
    uint64_t p = 1ULL << b;
    v.push_back(p);
    v.push_back(p - 1);
    v.push_back((p + 1) & mask);
    v.push_back((0 - p) & mask);
  }
  return v;
}

#endif
