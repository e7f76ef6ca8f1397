// Instruction words for the simulator tests, put together by hand from the
// KOR18 word layouts, so that the tests need no assembler.
#ifndef ZV_SIM_ENCODE_H
#define ZV_SIM_ENCODE_H

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "kor18sim.h"

#include <gtest/gtest.h>

namespace enc {

// Opcode words with all operand fields 0.
enum : uint16_t {
  ADDWF = 0x2400,
  ADDWFC = 0x2000,
  ANDWF = 0x1400,
  IORWF = 0x1000,
  XORWF = 0x1800,
  COMF = 0x1C00,
  DECF = 0x0400,
  DECFSZ = 0x2C00,
  DCFSNZ = 0x4C00,
  INCF = 0x2800,
  INCFSZ = 0x3C00,
  INFSNZ = 0x4800,
  MOVF = 0x5000,
  RLCF = 0x3400,
  RLNCF = 0x4400,
  RRCF = 0x3000,
  RRNCF = 0x4000,
  SUBWF = 0x5C00,
  SUBWFB = 0x5800,
  SUBFWB = 0x5400,
  SWAPF = 0x3800,
  CLRF = 0x6A00,
  SETF = 0x6800,
  NEGF = 0x6C00,
  MOVWF = 0x6E00,
  CPFSEQ = 0x6200,
  CPFSGT = 0x6400,
  CPFSLT = 0x6000,
  TSTFSZ = 0x6600,
  MULWF = 0x0200,
  BCF = 0x9000,
  BSF = 0x8000,
  BTFSC = 0xB000,
  BTFSS = 0xA000,
  BTG = 0x7000,
  ADDLW = 0x0F00,
  SUBLW = 0x0800,
  ANDLW = 0x0B00,
  IORLW = 0x0900,
  XORLW = 0x0A00,
  MULLW = 0x0D00,
  MOVLW = 0x0E00,
  RETLW = 0x0C00,
  MOVLB = 0x0100,
  PUSHL = 0xEA00,
  BZ = 0xE000,
  BNZ = 0xE100,
  BC = 0xE200,
  BNC = 0xE300,
  BOV = 0xE400,
  BNOV = 0xE500,
  BN = 0xE600,
  BNN = 0xE700,
  ADDFSR = 0xE800,
  SUBFSR = 0xE900,
  ADDULNK = 0xE8C0,
  SUBULNK = 0xE9C0,
  NOP = 0xF000,
  SLEEP = 0x0003,
  RESET = 0x00FF,
  CLRWDT = 0x0004,
  DAW = 0x0007,
  PUSH = 0x0005,
  POP = 0x0006,
  CALLW = 0x0014,
  RETURN = 0x0012,
  RETFIE = 0x0010,
  TBLRD = 0x0008,
  TBLRD_POSTINC = 0x0009,
  TBLRD_POSTDEC = 0x000A,
  TBLRD_PREINC = 0x000B,
  TBLWT = 0x000C,
  DBOUT = 0x0071,
  HALT = 0x0001,
};

constexpr bool W = false, F = true;            // destination
constexpr bool ACCESS = false, BANKED = true;  // RAM access operand

inline uint16_t fda(uint16_t op, uint8_t f, bool toF = F, bool banked = ACCESS) {
  return uint16_t(op | (toF ? 0x200 : 0) | (banked ? 0x100 : 0) | f);
}
inline uint16_t fa(uint16_t op, uint8_t f, bool banked = ACCESS) {
  return uint16_t(op | (banked ? 0x100 : 0) | f);
}
inline uint16_t fba(uint16_t op, uint8_t f, unsigned bit, bool banked = ACCESS) {
  return uint16_t(op | bit << 9 | (banked ? 0x100 : 0) | f);
}
inline uint16_t lit(uint16_t op, uint8_t k) { return uint16_t(op | k); }
// Relative branches: n words from the next instruction.
inline uint16_t bra(int n) { return uint16_t(0xD000 | (n & 0x7FF)); }
inline uint16_t rcall(int n) { return uint16_t(0xD800 | (n & 0x7FF)); }
inline uint16_t bcond(uint16_t op, int n) { return uint16_t(op | (n & 0xFF)); }
inline uint16_t ret(bool fast = false) { return uint16_t(RETURN | fast); }
inline uint16_t retfie(bool fast = false) { return uint16_t(RETFIE | fast); }
inline uint16_t addfsr(unsigned n, unsigned k) { return uint16_t(ADDFSR | n << 6 | k); }
inline uint16_t subfsr(unsigned n, unsigned k) { return uint16_t(SUBFSR | n << 6 | k); }

// Two-word forms: a byte address target, split into its word address.
inline std::vector<uint16_t> goto_(uint32_t target) {
  return {uint16_t(0xEF00 | (target >> 1 & 0xFF)), uint16_t(0xF000 | (target >> 9 & 0xFFF))};
}
inline std::vector<uint16_t> call(uint32_t target, bool fast = false) {
  return {uint16_t(0xEC00 | (fast ? 0x100 : 0) | (target >> 1 & 0xFF)),
          uint16_t(0xF000 | (target >> 9 & 0xFFF))};
}
// lfsr: 12-bit addresses as 4 + 8 bits; 14-bit addresses (extended data
// memory) as 4 + 10 bits.
inline std::vector<uint16_t> lfsr(unsigned n, uint32_t k, bool wide = false) {
  if (wide) return {uint16_t(0xEE00 | n << 4 | (k >> 10 & 0xF)), uint16_t(0xF000 | (k & 0x3FF))};
  return {uint16_t(0xEE00 | n << 4 | (k >> 8 & 0xF)), uint16_t(0xF000 | (k & 0xFF))};
}
inline std::vector<uint16_t> movff(uint32_t s, uint32_t d) {
  return {uint16_t(0xC000 | (s & 0xFFF)), uint16_t(0xF000 | (d & 0xFFF))};
}
inline std::vector<uint16_t> movffl(uint32_t s, uint32_t d) {
  return {uint16_t(0x0060 | (s >> 10 & 0xF)), uint16_t(0xF000 | (s & 0x3FF) << 2 | (d >> 12 & 3)),
          uint16_t(0xF000 | (d & 0xFFF))};
}
inline std::vector<uint16_t> movsf(unsigned zs, uint32_t d) {
  return {uint16_t(0xEB00 | (zs & 0x7F)), uint16_t(0xF000 | (d & 0xFFF))};
}
inline std::vector<uint16_t> movss(unsigned zs, unsigned zd) {
  return {uint16_t(0xEB80 | (zs & 0x7F)), uint16_t(0xF000 | (zd & 0x7F))};
}
inline std::vector<uint16_t> movsfl(unsigned zs, uint32_t d) {
  return {0x0002, uint16_t(0xF000 | (zs & 0x7F) << 2 | (d >> 12 & 3)),
          uint16_t(0xF000 | (d & 0xFFF))};
}

// A program: words appended one after the other.
struct Code {
  std::vector<uint16_t> words;
  Code &operator<<(uint16_t w) {
    words.push_back(w);
    return *this;
  }
  Code &operator<<(const std::vector<uint16_t> &ws) {
    words.insert(words.end(), ws.begin(), ws.end());
    return *this;
  }
  // Byte address of the next word, for code placed at 0.
  uint32_t here() const { return uint32_t(2 * words.size()); }
};

}  // namespace enc

// A simulation of one device with the helpers the tests share.
class SimFixture : public testing::Test {
 protected:
  Sim sim;

  void device(const char *chip) {
    const SimDevice *dev = sim_findDevice(chip);
    ASSERT_NE(dev, nullptr) << chip;
    sim_init(sim, dev);
  }
  // Loads code at an address and resets.
  void load(const enc::Code &code, uint32_t at = 0) {
    sim_loadWords(sim, at, code.words);
    sim_reset(sim);
  }
  void start(const char *chip, const enc::Code &code) {
    device(chip);
    load(code);
  }
  // The same with the extended instruction set switched on.
  void startExtended(const char *chip, const enc::Code &code) {
    device(chip);
    sim.s_xinstSet = true;
    load(code);
  }
  uint32_t reg(const char *name) {
    std::optional<uint32_t> a = sim_regAddress(sim, name);
    EXPECT_TRUE(a.has_value()) << name;
    return a.value_or(0);
  }
  uint8_t peek(uint32_t addr) { return sim_readData(sim, addr); }
  uint8_t peek(const char *name) { return sim_readData(sim, reg(name)); }
  void poke(uint32_t addr, uint8_t v) { sim_writeData(sim, addr, v); }
  void poke(const char *name, uint8_t v) { sim_writeData(sim, reg(name), v); }
  uint8_t w() { return peek("WREG"); }
  uint8_t status() { return peek("STATUS"); }
  uint32_t fsr(unsigned n) {
    std::string l = "FSR" + std::to_string(n) + "L", h = "FSR" + std::to_string(n) + "H";
    return peek(l.c_str()) | uint32_t(peek(h.c_str())) << 8;
  }
  // Steps n instructions, each expected not to stop.
  void steps(unsigned n) {
    for (unsigned i = 0; i < n; i++) ASSERT_EQ(sim_step(sim), SimStop::None) << sim_stopText(sim);
  }
  SimStop run(uint64_t limit = 100000) { return sim_run(sim, limit); }
};

#endif
