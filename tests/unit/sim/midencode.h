// Instruction words of the baseline and mid-range cores for the simulator
// tests, put together by hand from the word layouts, so that the tests need
// no assembler.
#ifndef ZV_SIM_MIDENCODE_H
#define ZV_SIM_MIDENCODE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "midsim.h"

#include <gtest/gtest.h>

namespace menc {

// The byte-oriented operations: their opcode (bits 13:8 of a 14-bit word,
// bits 11:6 of a 12-bit word) is the same on both widths.
enum : uint16_t {
  SUBWF = 0x02,
  DECF = 0x03,
  IORWF = 0x04,
  ANDWF = 0x05,
  XORWF = 0x06,
  ADDWF = 0x07,
  MOVF = 0x08,
  COMF = 0x09,
  INCF = 0x0A,
  DECFSZ = 0x0B,
  RRF = 0x0C,
  RLF = 0x0D,
  SWAPF = 0x0E,
  INCFSZ = 0x0F,
  // enhanced mid-range only
  LSLF = 0x35,
  LSRF = 0x36,
  ASRF = 0x37,
  SUBWFB = 0x3B,
  ADDWFC = 0x3D,
};

constexpr bool W = false, F = true;  // destination

// 14-bit words: f is 7 bits, the destination bit 7, a bit number bits 9:7.
namespace w14 {
inline uint16_t fd(uint16_t op, uint8_t f, bool toF = F) {
  return uint16_t(op << 8 | (toF ? 0x80 : 0) | (f & 0x7F));
}
inline uint16_t movwf(uint8_t f) { return uint16_t(0x0080 | (f & 0x7F)); }
inline uint16_t clrf(uint8_t f) { return uint16_t(0x0180 | (f & 0x7F)); }
inline uint16_t bcf(uint8_t f, unsigned b) { return uint16_t(0x1000 | b << 7 | (f & 0x7F)); }
inline uint16_t bsf(uint8_t f, unsigned b) { return uint16_t(0x1400 | b << 7 | (f & 0x7F)); }
inline uint16_t btfsc(uint8_t f, unsigned b) { return uint16_t(0x1800 | b << 7 | (f & 0x7F)); }
inline uint16_t btfss(uint8_t f, unsigned b) { return uint16_t(0x1C00 | b << 7 | (f & 0x7F)); }
inline uint16_t movlw(uint8_t k) { return uint16_t(0x3000 | k); }
inline uint16_t retlw(uint8_t k) { return uint16_t(0x3400 | k); }
inline uint16_t iorlw(uint8_t k) { return uint16_t(0x3800 | k); }
inline uint16_t andlw(uint8_t k) { return uint16_t(0x3900 | k); }
inline uint16_t xorlw(uint8_t k) { return uint16_t(0x3A00 | k); }
inline uint16_t sublw(uint8_t k) { return uint16_t(0x3C00 | k); }
inline uint16_t addlw(uint8_t k) { return uint16_t(0x3E00 | k); }
inline uint16_t call(uint16_t k) { return uint16_t(0x2000 | (k & 0x7FF)); }
inline uint16_t goto_(uint16_t k) { return uint16_t(0x2800 | (k & 0x7FF)); }
constexpr uint16_t NOP = 0x0000, RETURN = 0x0008, RETFIE = 0x0009, SLEEP = 0x0063, CLRWDT = 0x0064,
                   CLRW = 0x0103, OPTION = 0x0062, TRAP = 0x0003;
// enhanced mid-range only
inline uint16_t movlb(uint8_t k) { return uint16_t(0x0020 | (k & 0x1F)); }
inline uint16_t movlp(uint8_t k) { return uint16_t(0x3180 | (k & 0x7F)); }
inline uint16_t bra(int n) { return uint16_t(0x3200 | (n & 0x1FF)); }
inline uint16_t addfsr(unsigned n, int k) { return uint16_t(0x3100 | n << 6 | (k & 0x3F)); }
// moviw/movwi with ++FSRn (0), --FSRn (1), FSRn++ (2), FSRn-- (3).
inline uint16_t moviw(unsigned n, unsigned mode) { return uint16_t(0x0010 | n << 2 | mode); }
inline uint16_t movwi(unsigned n, unsigned mode) { return uint16_t(0x0018 | n << 2 | mode); }
inline uint16_t moviwAt(unsigned n, int k) { return uint16_t(0x3F00 | n << 6 | (k & 0x3F)); }
inline uint16_t movwiAt(unsigned n, int k) { return uint16_t(0x3F80 | n << 6 | (k & 0x3F)); }
constexpr uint16_t RESET = 0x0001, CALLW = 0x000A, BRW = 0x000B;
}  // namespace w14

// 12-bit words: f is 5 bits, the destination bit 5, a bit number bits 7:5.
namespace w12 {
inline uint16_t fd(uint16_t op, uint8_t f, bool toF = F) {
  return uint16_t(op << 6 | (toF ? 0x20 : 0) | (f & 0x1F));
}
inline uint16_t movwf(uint8_t f) { return uint16_t(0x020 | (f & 0x1F)); }
inline uint16_t clrf(uint8_t f) { return uint16_t(0x060 | (f & 0x1F)); }
inline uint16_t bcf(uint8_t f, unsigned b) { return uint16_t(0x400 | b << 5 | (f & 0x1F)); }
inline uint16_t bsf(uint8_t f, unsigned b) { return uint16_t(0x500 | b << 5 | (f & 0x1F)); }
inline uint16_t btfsc(uint8_t f, unsigned b) { return uint16_t(0x600 | b << 5 | (f & 0x1F)); }
inline uint16_t btfss(uint8_t f, unsigned b) { return uint16_t(0x700 | b << 5 | (f & 0x1F)); }
inline uint16_t retlw(uint8_t k) { return uint16_t(0x800 | k); }
inline uint16_t call(uint16_t k) { return uint16_t(0x900 | (k & 0xFF)); }
inline uint16_t goto_(uint16_t k) { return uint16_t(0xA00 | (k & 0x1FF)); }
inline uint16_t movlw(uint8_t k) { return uint16_t(0xC00 | k); }
inline uint16_t iorlw(uint8_t k) { return uint16_t(0xD00 | k); }
inline uint16_t andlw(uint8_t k) { return uint16_t(0xE00 | k); }
inline uint16_t xorlw(uint8_t k) { return uint16_t(0xF00 | k); }
inline uint16_t movlb(uint8_t k) { return uint16_t(0x010 | (k & 7)); }
constexpr uint16_t NOP = 0x000, OPTION = 0x002, SLEEP = 0x003, CLRWDT = 0x004, TRIS6 = 0x006,
                   CLRW = 0x040, RETURN = 0x01E, RETFIE = 0x01F;
}  // namespace w12

}  // namespace menc

// A simulation of one baseline or mid-range device with the helpers the
// tests share.
class MidFixture : public testing::Test {
 protected:
  MidSim sim;
  std::unique_ptr<MidDevice> variant;  // a built-in device under another core

  void device(const char *chip) {
    const MidDevice *dev = mid_findDevice(chip);
    ASSERT_NE(dev, nullptr) << chip;
    mid_init(sim, dev);
  }
  // A built-in device with its core replaced: the cores no device of the
  // installation has (KOR12E, KOR12IE, KOR14EX).
  void deviceAs(const char *chip, MidArch arch) {
    const MidDevice *dev = mid_findDevice(chip);
    ASSERT_NE(dev, nullptr) << chip;
    variant = std::make_unique<MidDevice>(*dev);
    variant->md_arch = arch;
    mid_init(sim, variant.get());
  }
  // Loads words at a word address and resets.
  void load(const std::vector<uint16_t> &words, uint32_t at = 0) {
    mid_loadWords(sim, at, words);
    mid_reset(sim);
  }
  void start(const char *chip, const std::vector<uint16_t> &words) {
    device(chip);
    load(words);
  }
  SimStop run(uint64_t maxCycles = 100000) { return mid_run(sim, maxCycles); }
  uint8_t peek(uint32_t addr) { return mid_readData(sim, addr); }
  void poke(uint32_t addr, uint8_t v) { mid_writeData(sim, addr, v); }
};

// Words followed by more words.
inline std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

#endif
