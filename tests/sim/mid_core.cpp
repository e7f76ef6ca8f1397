// The baseline and mid-range cores: instruction decoding for the six
// architectures, banked and indirect data access, the return stack,
// interrupts and the cycle count.  tests/sim/README.md is the reference for
// the flag and cycle behaviour followed here.
#include "midsim.h"
#include "sim_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>

namespace {

// ---------------------------------------------------------------------------
// Decoder tables

// How the operand fields sit in the word; b is the width of the file
// register field (5 on the 12-bit cores, 7 on the 14-bit cores).
enum class Form : uint8_t {
  None,
  FD,       // f (b bits), d (bit b)
  F,        // f (b bits)
  FB,       // f (b bits), bit number (3 bits from bit b)
  K8,       // literal (7:0)
  K7,       // literal (6:0): movlp
  K6,       // literal (5:0): movlb of KOR14EX, setcnt
  K5,       // literal (4:0): movlb of KOR14E
  K3,       // literal (2:0): movlb of KOR12E, KOR12IE
  Goto12,   // 9-bit target within the page
  Call12,   // 8-bit target in the first half of the page
  Jump14,   // 11-bit target within the page
  Rel9,     // signed 9-bit word offset
  FsrK,     // FSR (6), signed 6-bit literal (5:0)
  IndMode,  // FSR (2), mode (1:0): ++FSRn, --FSRn, FSRn++, FSRn--
  IndOff,   // FSR (6), signed 6-bit offset (5:0)
  Port,     // port number (2:0): tris
};

// clang-format off
enum class Op : uint8_t {
  Nop, Sleep, Clrwdt, Option, Tris, Return, Retfie, Retlw, ResetInstr, Brw, Callw, Movlb, Movlp,
  Bra, Goto, Call, Addfsr, Moviw, Movwi, Movlw,
  // byte-oriented, with a destination
  Addwf, Addwfc, Andwf, Asrf, Comf, Decf, Decfsz, Incf, Incfsz, Iorwf, Lslf, Lsrf, Movf, Rlf, Rrf,
  Subwf, Subwfb, Swapf, Xorwf,
  // byte-oriented, file only, and clrw
  Clrf, Movwf, Clrw,
  // bit-oriented
  Bcf, Bsf, Btfsc, Btfss,
  // literal, computing W
  Addlw, Andlw, Iorlw, Sublw, Xorlw,
  Unsupported,
};
// clang-format on

// The cores an instruction exists on: bits of 1 << MidArch.
enum : uint8_t {
  C12 = 1 << int(MidArch::Kor12),
  C12E = 1 << int(MidArch::Kor12E),
  C12IE = 1 << int(MidArch::Kor12IE),
  C14 = 1 << int(MidArch::Kor14),
  C14E = 1 << int(MidArch::Kor14E),
  C14EX = 1 << int(MidArch::Kor14EX),
  Base = C12 | C12E | C12IE,
  BaseE = C12E | C12IE,
  Enh = C14E | C14EX,
  Mid = C14 | C14E | C14EX,
};

constexpr uint8_t CDZ = MS_C | MS_DC | MS_Z;
constexpr uint8_t CZ = MS_C | MS_Z;
constexpr uint8_t Z = MS_Z;
constexpr uint8_t C = MS_C;

struct OpDesc {
  const char *o_name;
  uint16_t o_match;  // the word's bits under o_mask
  uint16_t o_mask;
  Form o_form;
  Op o_op;
  uint8_t o_cycles;  // without a skip, a write to PCL or a program-memory read
  uint8_t o_status;  // STATUS bits written
  uint8_t o_cores;
};

using F = Form;
using O = Op;

// The 12-bit instruction words.  The first row that matches a word and
// exists on the core decodes it.
const OpDesc table12[] = {
    {"nop", 0x000, 0xFFF, F::None, O::Nop, 1, 0, Base},
    {"option", 0x002, 0xFFF, F::None, O::Option, 1, 0, Base},
    {"sleep", 0x003, 0xFFF, F::None, O::Sleep, 1, 0, Base},
    {"clrwdt", 0x004, 0xFFF, F::None, O::Clrwdt, 1, 0, Base},
    {"tris", 0x006, 0xFFF, F::Port, O::Tris, 1, 0, Base},
    {"movlb", 0x010, 0xFF8, F::K3, O::Movlb, 1, 0, BaseE},
    {"return", 0x01E, 0xFFF, F::None, O::Return, 2, 0, C12IE},
    {"retfie", 0x01F, 0xFFF, F::None, O::Retfie, 2, 0, C12IE},
    {"movwf", 0x020, 0xFE0, F::F, O::Movwf, 1, 0, Base},
    {"clrw", 0x040, 0xFFF, F::None, O::Clrw, 1, Z, Base},
    {"clrf", 0x060, 0xFE0, F::F, O::Clrf, 1, Z, Base},
    {"subwf", 0x080, 0xFC0, F::FD, O::Subwf, 1, CDZ, Base},
    {"decf", 0x0C0, 0xFC0, F::FD, O::Decf, 1, Z, Base},
    {"iorwf", 0x100, 0xFC0, F::FD, O::Iorwf, 1, Z, Base},
    {"andwf", 0x140, 0xFC0, F::FD, O::Andwf, 1, Z, Base},
    {"xorwf", 0x180, 0xFC0, F::FD, O::Xorwf, 1, Z, Base},
    {"addwf", 0x1C0, 0xFC0, F::FD, O::Addwf, 1, CDZ, Base},
    {"movf", 0x200, 0xFC0, F::FD, O::Movf, 1, Z, Base},
    {"comf", 0x240, 0xFC0, F::FD, O::Comf, 1, Z, Base},
    {"incf", 0x280, 0xFC0, F::FD, O::Incf, 1, Z, Base},
    {"decfsz", 0x2C0, 0xFC0, F::FD, O::Decfsz, 1, 0, Base},
    {"rrf", 0x300, 0xFC0, F::FD, O::Rrf, 1, C, Base},
    {"rlf", 0x340, 0xFC0, F::FD, O::Rlf, 1, C, Base},
    {"swapf", 0x380, 0xFC0, F::FD, O::Swapf, 1, 0, Base},
    {"incfsz", 0x3C0, 0xFC0, F::FD, O::Incfsz, 1, 0, Base},
    {"bcf", 0x400, 0xF00, F::FB, O::Bcf, 1, 0, Base},
    {"bsf", 0x500, 0xF00, F::FB, O::Bsf, 1, 0, Base},
    {"btfsc", 0x600, 0xF00, F::FB, O::Btfsc, 1, 0, Base},
    {"btfss", 0x700, 0xF00, F::FB, O::Btfss, 1, 0, Base},
    {"retlw", 0x800, 0xF00, F::K8, O::Retlw, 2, 0, Base},
    {"call", 0x900, 0xF00, F::Call12, O::Call, 2, 0, Base},
    {"goto", 0xA00, 0xE00, F::Goto12, O::Goto, 2, 0, Base},
    {"movlw", 0xC00, 0xF00, F::K8, O::Movlw, 1, 0, Base},
    {"iorlw", 0xD00, 0xF00, F::K8, O::Iorlw, 1, Z, Base},
    {"andlw", 0xE00, 0xF00, F::K8, O::Andlw, 1, Z, Base},
    {"xorlw", 0xF00, 0xF00, F::K8, O::Xorlw, 1, Z, Base},
};

// The 14-bit instruction words.  The mid-range core ignores some bits of
// a few words (the x bits of its instruction set: nop, movlw, retlw, sublw,
// addlw); the enhanced cores use those words for instructions of their own.
const OpDesc table14[] = {
    {"nop", 0x0000, 0x3FFF, F::None, O::Nop, 1, 0, Mid},
    {"reset", 0x0001, 0x3FFF, F::None, O::ResetInstr, 1, 0, Enh},
    {"proba_irq", 0x0002, 0x3FFF, F::None, O::Unsupported, 1, 0, Enh},
    {"trap", 0x0003, 0x3FFF, F::None, O::Unsupported, 1, 0, Mid},
    {"proba_ret", 0x0004, 0x3FFF, F::None, O::Unsupported, 1, 0, Enh},
    {"proba_push", 0x0005, 0x3FFF, F::None, O::Unsupported, 1, 0, Enh},
    {"proba_pop", 0x0006, 0x3FFF, F::None, O::Unsupported, 1, 0, Enh},
    {"return", 0x0008, 0x3FFF, F::None, O::Return, 2, 0, Mid},
    {"retfie", 0x0009, 0x3FFF, F::None, O::Retfie, 2, 0, Mid},
    {"callw", 0x000A, 0x3FFF, F::None, O::Callw, 2, 0, Enh},
    {"brw", 0x000B, 0x3FFF, F::None, O::Brw, 2, 0, Enh},
    {"moviw", 0x0010, 0x3FF8, F::IndMode, O::Moviw, 1, Z, Enh},
    {"movwi", 0x0018, 0x3FF8, F::IndMode, O::Movwi, 1, 0, Enh},
    {"movlb", 0x0020, 0x3FE0, F::K5, O::Movlb, 1, 0, C14E},
    {"setcnt", 0x0020, 0x3FE0, F::K5, O::Unsupported, 1, 0, C14EX},
    {"option", 0x0062, 0x3FFF, F::None, O::Option, 1, 0, Mid},
    {"sleep", 0x0063, 0x3FFF, F::None, O::Sleep, 1, 0, Mid},
    {"clrwdt", 0x0064, 0x3FFF, F::None, O::Clrwdt, 1, 0, Mid},
    {"tris", 0x0065, 0x3FFF, F::Port, O::Tris, 1, 0, Mid},
    {"tris", 0x0066, 0x3FFF, F::Port, O::Tris, 1, 0, Mid},
    {"tris", 0x0067, 0x3FFF, F::Port, O::Tris, 1, 0, Mid},
    {"nop", 0x0000, 0x3F9F, F::None, O::Nop, 1, 0, C14},
    {"movwf", 0x0080, 0x3F80, F::F, O::Movwf, 1, 0, Mid},
    {"clrw", 0x0100, 0x3FFC, F::None, O::Clrw, 1, Z, Mid},
    {"movlb", 0x0140, 0x3FC0, F::K6, O::Movlb, 1, 0, C14EX},
    {"setcnt", 0x0140, 0x3FC0, F::K6, O::Unsupported, 1, 0, C14 | C14E},
    {"clrf", 0x0180, 0x3F80, F::F, O::Clrf, 1, Z, Mid},
    {"subwf", 0x0200, 0x3F00, F::FD, O::Subwf, 1, CDZ, Mid},
    {"decf", 0x0300, 0x3F00, F::FD, O::Decf, 1, Z, Mid},
    {"iorwf", 0x0400, 0x3F00, F::FD, O::Iorwf, 1, Z, Mid},
    {"andwf", 0x0500, 0x3F00, F::FD, O::Andwf, 1, Z, Mid},
    {"xorwf", 0x0600, 0x3F00, F::FD, O::Xorwf, 1, Z, Mid},
    {"addwf", 0x0700, 0x3F00, F::FD, O::Addwf, 1, CDZ, Mid},
    {"movf", 0x0800, 0x3F00, F::FD, O::Movf, 1, Z, Mid},
    {"comf", 0x0900, 0x3F00, F::FD, O::Comf, 1, Z, Mid},
    {"incf", 0x0A00, 0x3F00, F::FD, O::Incf, 1, Z, Mid},
    {"decfsz", 0x0B00, 0x3F00, F::FD, O::Decfsz, 1, 0, Mid},
    {"rrf", 0x0C00, 0x3F00, F::FD, O::Rrf, 1, C, Mid},
    {"rlf", 0x0D00, 0x3F00, F::FD, O::Rlf, 1, C, Mid},
    {"swapf", 0x0E00, 0x3F00, F::FD, O::Swapf, 1, 0, Mid},
    {"incfsz", 0x0F00, 0x3F00, F::FD, O::Incfsz, 1, 0, Mid},
    {"bcf", 0x1000, 0x3C00, F::FB, O::Bcf, 1, 0, Mid},
    {"bsf", 0x1400, 0x3C00, F::FB, O::Bsf, 1, 0, Mid},
    {"btfsc", 0x1800, 0x3C00, F::FB, O::Btfsc, 1, 0, Mid},
    {"btfss", 0x1C00, 0x3C00, F::FB, O::Btfss, 1, 0, Mid},
    {"call", 0x2000, 0x3800, F::Jump14, O::Call, 2, 0, Mid},
    {"goto", 0x2800, 0x3800, F::Jump14, O::Goto, 2, 0, Mid},
    {"movlw", 0x3000, 0x3F00, F::K8, O::Movlw, 1, 0, Enh},
    {"addfsr", 0x3100, 0x3F80, F::FsrK, O::Addfsr, 1, 0, Enh},
    {"movlp", 0x3180, 0x3F80, F::K7, O::Movlp, 1, 0, Enh},
    {"bra", 0x3200, 0x3E00, F::Rel9, O::Bra, 2, 0, Enh},
    {"retlw", 0x3400, 0x3F00, F::K8, O::Retlw, 2, 0, Enh},
    {"lslf", 0x3500, 0x3F00, F::FD, O::Lslf, 1, CZ, Enh},
    {"lsrf", 0x3600, 0x3F00, F::FD, O::Lsrf, 1, CZ, Enh},
    {"asrf", 0x3700, 0x3F00, F::FD, O::Asrf, 1, CZ, Enh},
    {"movlw", 0x3000, 0x3C00, F::K8, O::Movlw, 1, 0, C14},
    {"retlw", 0x3400, 0x3C00, F::K8, O::Retlw, 2, 0, C14},
    {"iorlw", 0x3800, 0x3F00, F::K8, O::Iorlw, 1, Z, Mid},
    {"andlw", 0x3900, 0x3F00, F::K8, O::Andlw, 1, Z, Mid},
    {"xorlw", 0x3A00, 0x3F00, F::K8, O::Xorlw, 1, Z, Mid},
    {"subwfb", 0x3B00, 0x3F00, F::FD, O::Subwfb, 1, CDZ, Enh},
    {"sublw", 0x3C00, 0x3F00, F::K8, O::Sublw, 1, CDZ, Enh},
    {"addwfc", 0x3D00, 0x3F00, F::FD, O::Addwfc, 1, CDZ, Enh},
    {"addlw", 0x3E00, 0x3F00, F::K8, O::Addlw, 1, CDZ, Enh},
    {"moviw", 0x3F00, 0x3F80, F::IndOff, O::Moviw, 1, Z, Enh},
    {"movwi", 0x3F80, 0x3F80, F::IndOff, O::Movwi, 1, 0, Enh},
    {"sublw", 0x3C00, 0x3E00, F::K8, O::Sublw, 1, CDZ, C14},
    {"addlw", 0x3E00, 0x3E00, F::K8, O::Addlw, 1, CDZ, C14},
};

constexpr uint8_t noRow = 0xFF;
static_assert(std::size(table12) < noRow && std::size(table14) < noRow,
              "decoder rows must fit a byte");

uint8_t coreBit(MidArch arch) { return uint8_t(1u << int(arch)); }

const OpDesc *tableOf(MidArch arch) { return mid_isBaseline(arch) ? table12 : table14; }

uint16_t wordMask(MidArch arch) { return mid_isBaseline(arch) ? 0xFFF : 0x3FFF; }

// For every word of the core's width the row that decodes it; made once
// per architecture.
const std::vector<uint8_t> &decoderFor(MidArch arch) {
  static std::map<MidArch, std::vector<uint8_t>> made;
  std::vector<uint8_t> &rows = made[arch];
  if (rows.empty()) {
    const OpDesc *table = tableOf(arch);
    const size_t count = mid_isBaseline(arch) ? std::size(table12) : std::size(table14);
    rows.assign(size_t(wordMask(arch)) + 1, noRow);
    for (uint32_t w = 0; w < rows.size(); w++)
      for (size_t i = 0; i < count; i++)
        if ((w & table[i].o_mask) == table[i].o_match && (table[i].o_cores & coreBit(arch))) {
          rows[w] = uint8_t(i);
          break;
        }
  }
  return rows;
}

// The row of a word, or nullptr (bits above the core's width decode to
// nothing).
const OpDesc *decode(const MidSim &sim, uint16_t word) {
  if (word > wordMask(sim.m_dev->md_arch)) return nullptr;
  uint8_t row = (*sim.m_decode)[word];
  return row == noRow ? nullptr : &tableOf(sim.m_dev->md_arch)[row];
}

int32_t signExtend(uint32_t v, unsigned bits) {
  uint32_t m = 1u << (bits - 1);
  return int32_t((v & ((1u << bits) - 1)) ^ m) - int32_t(m);
}

std::string hex(uint32_t v, int digits) { return sim_hex(v, digits); }

// ---------------------------------------------------------------------------
// Arithmetic

struct Alu {
  uint8_t r;
  uint8_t st;  // C, DC and Z as the operation computes them
};

uint8_t z(uint8_t r) { return r == 0 ? MS_Z : 0; }

// a + b + carry; a subtraction a - b - borrow is a + ~b + not-borrow, so
// that C and DC mean "no borrow".
Alu add(uint8_t a, uint8_t b, unsigned carry) {
  unsigned sum = unsigned(a) + b + carry;
  uint8_t r = uint8_t(sum);
  uint8_t st = z(r);
  if (sum > 0xFF) st |= MS_C;
  if ((a & 0xFu) + (b & 0xFu) + carry > 0xF) st |= MS_DC;
  return {r, st};
}

// The result of a byte-oriented instruction with a destination on the
// register value v; skip tells whether the next instruction is skipped.
Alu fdResult(Op op, uint8_t v, uint8_t w, unsigned c, bool &skip) {
  skip = false;
  switch (op) {
    case O::Addwf:
      return add(v, w, 0);
    case O::Addwfc:
      return add(v, w, c);
    case O::Subwf:
      return add(v, uint8_t(~w), 1);
    case O::Subwfb:
      return add(v, uint8_t(~w), c);
    case O::Andwf:
      return {uint8_t(v & w), z(v & w)};
    case O::Iorwf:
      return {uint8_t(v | w), z(v | w)};
    case O::Xorwf:
      return {uint8_t(v ^ w), z(v ^ w)};
    case O::Comf:
      return {uint8_t(~v), z(uint8_t(~v))};
    case O::Movf:
      return {v, z(v)};
    case O::Incf:
      return {uint8_t(v + 1), z(uint8_t(v + 1))};
    case O::Decf:
      return {uint8_t(v - 1), z(uint8_t(v - 1))};
    case O::Rlf:
      return {uint8_t(v << 1 | c), uint8_t(v >> 7)};
    case O::Rrf:
      return {uint8_t(v >> 1 | c << 7), uint8_t(v & 1)};
    case O::Lslf: {
      uint8_t r = uint8_t(v << 1);
      return {r, uint8_t(z(r) | v >> 7)};
    }
    case O::Lsrf: {
      uint8_t r = uint8_t(v >> 1);
      return {r, uint8_t(z(r) | (v & 1))};
    }
    case O::Asrf: {
      uint8_t r = uint8_t(v >> 1 | (v & 0x80));
      return {r, uint8_t(z(r) | (v & 1))};
    }
    case O::Swapf:
      return {uint8_t(v << 4 | v >> 4), 0};
    case O::Decfsz:
      skip = uint8_t(v - 1) == 0;
      return {uint8_t(v - 1), 0};
    case O::Incfsz:
      skip = uint8_t(v + 1) == 0;
      return {uint8_t(v + 1), 0};
    default:
      return {v, 0};
  }
}

Alu literalResult(Op op, uint8_t w, uint8_t k) {
  switch (op) {
    case O::Addlw:
      return add(w, k, 0);
    case O::Sublw:
      return add(k, uint8_t(~w), 1);
    case O::Andlw:
      return {uint8_t(w & k), z(w & k)};
    case O::Iorlw:
      return {uint8_t(w | k), z(w | k)};
    default:  // xorlw
      return {uint8_t(w ^ k), z(w ^ k)};
  }
}

// ---------------------------------------------------------------------------
// Machine state

struct Core {
  MidSim &s;
  const MidDevice &d;
  const MidArch arch;
  const bool base;      // 12-bit core
  const bool enhanced;  // KOR14E, KOR14EX
  uint32_t addr = 0;    // the instruction being executed
  bool pcWritten = false;
  unsigned extraCycles = 0;  // program-memory reads through an FSR
  explicit Core(MidSim &sim)
      : s(sim),
        d(*sim.m_dev),
        arch(sim.m_dev->md_arch),
        base(mid_isBaseline(arch)),
        enhanced(mid_isEnhanced(arch)) {}

  uint32_t bankedSize() const { return d.md_banks * d.md_bankSize; }
  uint8_t status() const { return s.m_data[MR_STATUS]; }
  bool flag(uint8_t bit) const { return status() & bit; }
  void setFlags(uint8_t mask, uint8_t value) {
    s.m_data[MR_STATUS] = uint8_t((status() & ~mask) | (value & mask));
  }
  uint8_t bsrMask() const { return arch == MidArch::Kor14EX ? 0x3F : enhanced ? 0x1F : 0x07; }
  uint8_t pclathMask() const { return enhanced ? 0x7F : 0x1F; }
  // The FSR bits the baseline implements: the bank and offset bits.
  uint8_t fsrMask() const { return uint8_t(bankedSize() - 1); }
  uint32_t pcMask() const { return enhanced ? 0x7FFF : base ? d.md_progWords - 1 : 0x1FFF; }

  // The banked address of a file operand.
  uint32_t fileAddr(uint32_t f) const {
    switch (arch) {
      case MidArch::Kor12:
        return (uint32_t(s.m_data[MR_FSR]) >> 5 & (d.md_banks - 1)) << 5 | f;
      case MidArch::Kor12E:
      case MidArch::Kor12IE:
        return uint32_t(s.m_bsr & 7) << 5 | f;
      case MidArch::Kor14:
        return uint32_t(status() >> 5 & 3) << 7 | f;
      default:
        return uint32_t(s.m_bsr) << 7 | f;
    }
  }

  uint16_t homeOf(uint32_t a) const { return a < s.m_home.size() ? s.m_home[a] : midNoHome; }

  void stop(SimStop why, uint32_t at = 0) {
    s.m_stop = why;
    s.m_stopPc = addr;
    s.m_stopWord = addr < s.m_prog.size() ? s.m_prog[addr] : 0;
    s.m_stopAddr = at;
  }
  void fault(SimStop why, uint32_t at) {
    if (s.m_stop == SimStop::None) stop(why, at);
  }
  bool faulted() const { return s.m_stop != SimStop::None; }

  // FSRn of the enhanced cores.
  uint32_t fsr(unsigned n) const {
    uint32_t lo = n ? MR_FSR1L : MR_FSR;
    return s.m_data[lo] | uint32_t(s.m_data[lo + 1]) << 8;
  }
  void setFsr(unsigned n, uint32_t v) {
    uint32_t lo = n ? MR_FSR1L : MR_FSR;
    s.m_data[lo] = uint8_t(v);
    s.m_data[lo + 1] = uint8_t(v >> 8);
  }

  // The banked address an indirect access of a classic core reaches.
  uint32_t indirectAddr() const {
    if (base) return s.m_data[MR_FSR] & fsrMask();
    return uint32_t(status() & MS_IRP) << 1 | s.m_data[MR_FSR];
  }

  // An address of the enhanced FSR space as a banked address; linear
  // memory folds into the banks; false for program memory and the gaps.
  bool fsrBanked(uint32_t fa, uint32_t &banked) const {
    fa &= 0xFFFF;
    if (fa < bankedSize()) {
      banked = fa;
      return true;
    }
    if (d.md_linearBase && fa >= d.md_linearBase && fa < d.md_linearBase + d.md_banks * 0x50) {
      uint32_t i = fa - d.md_linearBase;
      banked = i / 0x50 * d.md_bankSize + 0x20 + i % 0x50;
      return true;
    }
    return false;
  }
  static bool isIndf(uint16_t home, bool enh) {
    return home == MR_INDF || (enh && home == MR_INDF1);
  }

  uint32_t tos() const { return s.m_sp ? s.m_stack[s.m_sp] : 0; }

  uint8_t read(uint32_t a, bool program = true);
  void write(uint32_t a, uint8_t v, bool program = true);
  uint8_t readSpecial(uint16_t home, bool program);
  void writeSpecial(uint16_t home, uint8_t v, bool program);
  uint8_t readFsr(uint32_t fa, bool program);
  void writeFsr(uint32_t fa, uint8_t v, bool program);

  bool push(uint32_t ret) {
    if (s.m_sp >= d.md_stackDepth) {
      fault(SimStop::StackOverflow, ret);
      return false;
    }
    s.m_stack[++s.m_sp] = ret;
    return true;
  }
  // A return from the empty stack ends the program normally: it is how
  // main() comes back when it was entered with a goto.
  void ret() {
    if (s.m_sp == 0) {
      stop(SimStop::ReturnFromTop);
      return;
    }
    s.m_pc = s.m_stack[s.m_sp--];
  }
  void jump(uint32_t target) {
    s.m_pc = target;
    if (target == addr && s.m_events.empty()) stop(SimStop::SelfLoop);
    if (target == s.m_mainAt && s.m_mainAt != 0) s.m_mainEntered = true;
    bool restart = target == 0 || (target == s.m_restartAt && s.m_mainEntered);
    if (restart && s.m_restartEnds) stop(SimStop::Restart);
  }
  void advance(uint32_t words) {
    s.m_pc += words;
    // The baseline's counter wraps from the last word to 0: that is how
    // its reset at the last word reaches the program.
    if (base) s.m_pc &= d.md_progWords - 1;
  }

  void saveShadows();
  void restoreShadows();
  const MidIrqSource *openRequest() const;
  bool takeInterrupt();
  void execute(const OpDesc &op, uint16_t word);
};

uint8_t Core::read(uint32_t a, bool program) {
  uint16_t home = homeOf(a);
  if (home == midNoHome) {
    if (program) fault(SimStop::BadRead, a);
    return 0;
  }
  if (!(s.m_attr[home] & MA_Special)) return s.m_data[home];
  return readSpecial(home, program);
}

void Core::write(uint32_t a, uint8_t v, bool program) {
  uint16_t home = homeOf(a);
  if (home == midNoHome) {
    if (program) fault(SimStop::BadWrite, a);
    return;
  }
  if (s.m_attr[home] & MA_Watched) s.m_irqDirty = true;
  if (!(s.m_attr[home] & MA_Special)) {
    s.m_data[home] = v;
    return;
  }
  writeSpecial(home, v, program);
}

// Reads of the registers with side effects.  An indirect register reached
// through an FSR reads 0.
uint8_t Core::readSpecial(uint16_t home, bool program) {
  if (isIndf(home, enhanced)) {
    if (enhanced) return readFsr(fsr(home == MR_INDF1), program);
    uint32_t t = indirectAddr();
    uint16_t th = homeOf(t);
    if (th == midNoHome) {
      if (program) fault(SimStop::BadRead, t);
      return 0;
    }
    return isIndf(th, false) ? 0 : read(t, program);
  }
  switch (home) {
    case MR_PCL:
      return uint8_t(s.m_pc);
    case MR_FSR:
      // The baseline's FSR bits above the bank bits are not implemented
      // and read as 1.
      return base ? uint8_t(s.m_data[MR_FSR] | ~fsrMask()) : s.m_data[MR_FSR];
  }
  if (enhanced) switch (home) {
      case MR_BSR:
        return s.m_bsr;
      case MR_WREG:
        return s.m_w;
      case MR_STKPTR:
        return uint8_t((s.m_sp - 1) & 0x1F);
      case MR_TOSL:
        return uint8_t(tos());
      case MR_TOSH:
        return uint8_t(tos() >> 8) & 0x7F;
    }
  return s.m_data[home];
}

void Core::writeSpecial(uint16_t home, uint8_t v, bool program) {
  if (isIndf(home, enhanced)) {
    if (enhanced) {
      writeFsr(fsr(home == MR_INDF1), v, program);
      return;
    }
    uint32_t t = indirectAddr();
    uint16_t th = homeOf(t);
    if (th == midNoHome) {
      if (program) fault(SimStop::BadWrite, t);
      return;
    }
    if (!isIndf(th, false)) write(t, v, program);
    return;
  }
  switch (home) {
    case MR_PCL:
      // A write to PCL jumps: PCLATH gives the high bits; on the baseline
      // the page bits of STATUS give bits 9 and 10, and bit 8 is 0.
      if (base)
        s.m_pc = (uint32_t(status() >> 5 & 3) << 9 | v) & (d.md_progWords - 1);
      else
        s.m_pc = uint32_t(s.m_data[MR_PCLATH]) << 8 | v;
      if (program) pcWritten = true;
      return;
    case MR_STATUS:
      // TO and PD only change through sleep, clrwdt and resets.
      s.m_data[MR_STATUS] =
          uint8_t(((v & ~(MS_TO | MS_PD)) | (status() & (MS_TO | MS_PD))) & d.md_statusMask);
      return;
    case MR_FSR:
      s.m_data[MR_FSR] = base ? uint8_t(v & fsrMask()) : v;
      return;
  }
  if (!base && home == MR_PCLATH) {
    s.m_data[MR_PCLATH] = v & pclathMask();
    return;
  }
  if (enhanced) switch (home) {
      case MR_BSR:
        s.m_bsr = v & bsrMask();
        return;
      case MR_WREG:
        s.m_w = v;
        return;
      case MR_STKPTR:
        s.m_sp = std::min<unsigned>(((v & 0x1F) + 1) & 0x1F, d.md_stackDepth);
        return;
      case MR_TOSL:
        if (s.m_sp) s.m_stack[s.m_sp] = (s.m_stack[s.m_sp] & 0x7F00) | v;
        return;
      case MR_TOSH:
        if (s.m_sp) s.m_stack[s.m_sp] = (s.m_stack[s.m_sp] & 0xFF) | uint32_t(v & 0x7F) << 8;
        return;
    }
  s.m_data[home] = v;
}

// The enhanced cores' FSR space: the banks, linear memory, and from 0x8000
// program memory, read only, the low byte of each word, which takes one
// more cycle.
uint8_t Core::readFsr(uint32_t fa, bool program) {
  fa &= 0xFFFF;
  uint32_t t;
  if (fa >= 0x8000) {
    uint32_t w = fa - 0x8000;
    if (w < s.m_prog.size()) {
      if (program) extraCycles = 1;
      return uint8_t(s.m_prog[w]);
    }
  } else if (fsrBanked(fa, t)) {
    uint16_t th = homeOf(t);
    if (th != midNoHome) return isIndf(th, true) ? 0 : read(t, program);
  }
  if (program) fault(SimStop::BadRead, fa);
  return 0;
}

void Core::writeFsr(uint32_t fa, uint8_t v, bool program) {
  fa &= 0xFFFF;
  uint32_t t;
  if (fa < 0x8000 && fsrBanked(fa, t)) {
    uint16_t th = homeOf(t);
    if (th != midNoHome) {
      if (!isIndf(th, true)) write(t, v, program);
      return;
    }
  }
  if (program) fault(SimStop::BadWrite, fa);
}

// The enhanced cores' automatic context save: W, STATUS (but TO and PD),
// BSR, FSR0, FSR1 and PCLATH go to the shadow registers of bank 31.
void Core::saveShadows() {
  uint8_t *m = s.m_data.data();
  m[MR_STATUS_SHAD] = status() & 0x07;
  m[MR_WREG_SHAD] = s.m_w;
  m[MR_BSR_SHAD] = s.m_bsr;
  m[MR_PCLATH_SHAD] = m[MR_PCLATH];
  m[MR_FSR0L_SHAD] = m[MR_FSR];
  m[MR_FSR0H_SHAD] = m[MR_FSR0H];
  m[MR_FSR1L_SHAD] = m[MR_FSR1L];
  m[MR_FSR1H_SHAD] = m[MR_FSR1H];
}

void Core::restoreShadows() {
  uint8_t *m = s.m_data.data();
  setFlags(MS_C | MS_DC | MS_Z, m[MR_STATUS_SHAD]);
  s.m_w = m[MR_WREG_SHAD];
  s.m_bsr = m[MR_BSR_SHAD] & bsrMask();
  m[MR_PCLATH] = m[MR_PCLATH_SHAD] & pclathMask();
  m[MR_FSR] = m[MR_FSR0L_SHAD];
  m[MR_FSR0H] = m[MR_FSR0H_SHAD];
  m[MR_FSR1L] = m[MR_FSR1L_SHAD];
  m[MR_FSR1H] = m[MR_FSR1H_SHAD];
}

// A source requests when its flag and enable bits are set; GIE lets every
// request through, and a peripheral request needs PEIE as well.  The
// 12-bit cores have no interrupt sources in the model.
const MidIrqSource *Core::openRequest() const {
  if (base) return nullptr;
  const uint8_t intcon = s.m_data[MR_INTCON];
  if (!(intcon & MI_GIE)) return nullptr;
  auto bit = [&](uint32_t a, uint8_t b) {
    uint16_t h = homeOf(a);
    return h != midNoHome && (s.m_data[h] >> b & 1);
  };
  for (const MidIrqSource &src : d.md_sources)
    if (bit(src.mq_flagAddr, src.mq_flagBit) && bit(src.mq_enableAddr, src.mq_enableBit) &&
        (!src.mq_peripheral || (intcon & MI_PEIE)))
      return &src;
  return nullptr;
}

// Entering an interrupt: the PC goes onto the stack, GIE is cleared, the
// enhanced cores save their context, and execution goes on at 0x0004.  The
// entry takes 2 cycles, as a call does.
bool Core::takeInterrupt() {
  if (s.m_irqDirty) {
    s.m_irqOpen = openRequest();
    s.m_irqDirty = false;
  }
  const MidIrqSource *src = s.m_irqOpen;
  if (!src) return false;
  addr = s.m_pc;
  if (!push(s.m_pc)) return true;
  s.m_data[MR_INTCON] &= uint8_t(~MI_GIE);
  s.m_irqOpen = nullptr;
  if (enhanced) saveShadows();
  if (s.m_trace) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%10llu interrupt %s, to 0x0004\n",
                  static_cast<unsigned long long>(s.m_cycles), src->mq_name.c_str());
    *s.m_trace << buf;
  }
  s.m_pc = 4;
  s.m_cycles += 2;
  return true;
}

void Core::execute(const OpDesc &op, uint16_t word) {
  const unsigned b = base ? 5 : 7;
  const uint32_t f = word & ((1u << b) - 1);
  const bool toFile = word >> b & 1;
  const uint8_t k = uint8_t(word);
  const unsigned c = flag(MS_C) ? 1 : 0;

  // A result goes to W or to the file register.  When the file register is
  // STATUS and the instruction sets flags, the write to C, DC and Z is
  // disabled and the flags alone decide them.  An instruction whose
  // operand faulted stores nothing.
  auto store = [&](uint32_t fa, bool file, Alu res) {
    if (faulted()) return;
    if (!file) {
      s.m_w = res.r;
    } else if (op.o_status && homeOf(fa) == MR_STATUS) {
      write(fa, uint8_t((res.r & ~CDZ) | (status() & CDZ)));
    } else {
      write(fa, res.r);
    }
    if (!faulted()) setFlags(op.o_status, res.st);
  };
  auto skipNext = [&]() {
    advance(1);
    s.m_cycles++;
  };

  switch (op.o_op) {
    case O::Nop:
      return;
    case O::Clrwdt:  // no watchdog is modelled; TO and PD come back on
      s.m_data[MR_STATUS] |= (MS_TO | MS_PD) & d.md_statusMask;
      return;
    case O::Sleep:
      stop(SimStop::Sleep);
      return;
    case O::ResetInstr:
      stop(SimStop::ResetInstr);
      return;
    case O::Unsupported:
      stop(SimStop::Unsupported);
      return;
    case O::Option:
      // The baseline's OPTION has no data address; the mid-range writes
      // OPTION_REG.
      if (base)
        s.m_option = s.m_w;
      else
        write(enhanced ? 0x95 : 0x81, s.m_w);
      return;
    case O::Tris:
      if (base)
        s.m_tris = s.m_w;
      else
        write((enhanced ? 0x8C : 0x85) + (word & 7) - 5, s.m_w);
      return;

    case O::Addwf:
    case O::Addwfc:
    case O::Andwf:
    case O::Asrf:
    case O::Comf:
    case O::Decf:
    case O::Decfsz:
    case O::Incf:
    case O::Incfsz:
    case O::Iorwf:
    case O::Lslf:
    case O::Lsrf:
    case O::Movf:
    case O::Rlf:
    case O::Rrf:
    case O::Subwf:
    case O::Subwfb:
    case O::Swapf:
    case O::Xorwf: {
      uint32_t fa = fileAddr(f);
      bool skip;
      Alu res = fdResult(op.o_op, read(fa), s.m_w, c, skip);
      store(fa, toFile, res);
      if (skip && !faulted()) skipNext();
      return;
    }
    case O::Clrf:
      store(fileAddr(f), true, {0, MS_Z});
      return;
    case O::Movwf:
      store(fileAddr(f), true, {s.m_w, 0});
      return;
    case O::Clrw:
      store(0, false, {0, MS_Z});
      return;

    case O::Bcf:
    case O::Bsf:
    case O::Btfsc:
    case O::Btfss: {
      uint32_t fa = fileAddr(f);
      uint8_t v = read(fa);
      if (faulted()) return;
      uint8_t m = uint8_t(1u << (word >> b & 7));
      if (op.o_op == O::Btfsc || op.o_op == O::Btfss) {
        if (bool(v & m) == (op.o_op == O::Btfss)) skipNext();
        return;
      }
      write(fa, op.o_op == O::Bcf ? v & ~m : v | m);
      return;
    }

    case O::Addlw:
    case O::Sublw:
    case O::Andlw:
    case O::Iorlw:
    case O::Xorlw:
      store(0, false, literalResult(op.o_op, s.m_w, k));
      return;
    case O::Movlw:
      s.m_w = k;
      return;
    case O::Retlw:
      s.m_w = k;
      ret();
      return;
    case O::Return:
      ret();
      return;
    case O::Retfie:
      if (s.m_sp == 0) {
        fault(SimStop::StackUnderflow, 0);
        return;
      }
      s.m_pc = s.m_stack[s.m_sp--];
      // On the 12-bit core (KOR12IE) only the return is modelled.
      if (base) return;
      s.m_data[MR_INTCON] |= MI_GIE;
      s.m_irqDirty = true;
      if (enhanced) restoreShadows();
      return;
    case O::Movlb:
      s.m_bsr = uint8_t(word & bsrMask());
      return;
    case O::Movlp:
      s.m_data[MR_PCLATH] = word & 0x7F;
      return;

    case O::Goto:
    case O::Call: {
      uint32_t target;
      if (base) {
        // The page bits of STATUS give bits 9 and 10; a call reaches the
        // first half of a page only.
        uint32_t page = uint32_t(status() >> 5 & 3) << 9;
        target = page | (op.o_op == O::Goto ? word & 0x1FF : word & 0xFF);
      } else {
        // PCLATH<4:3> (on the enhanced cores <6:3>) give the bits above 10.
        target = uint32_t(s.m_data[MR_PCLATH] & 0x78) << 8 | (word & 0x7FF);
      }
      if (op.o_op == O::Goto) {
        jump(target);
      } else if (push(s.m_pc)) {
        s.m_pc = target;
      }
      return;
    }
    case O::Bra:
      jump((s.m_pc + uint32_t(signExtend(word, 9))) & pcMask());
      return;
    case O::Brw:
      jump((s.m_pc + s.m_w) & pcMask());
      return;
    case O::Callw:
      if (push(s.m_pc)) s.m_pc = uint32_t(s.m_data[MR_PCLATH]) << 8 | s.m_w;
      return;

    case O::Addfsr: {
      unsigned n = word >> 6 & 1;
      setFsr(n, (fsr(n) + uint32_t(signExtend(word, 6))) & 0xFFFF);
      return;
    }
    case O::Moviw:
    case O::Movwi: {
      unsigned n;
      uint32_t at, after;
      if (op.o_form == F::IndMode) {
        n = word >> 2 & 1;
        uint32_t p = fsr(n);
        switch (word & 3) {
          case 0:  // ++FSRn
            at = after = (p + 1) & 0xFFFF;
            break;
          case 1:  // --FSRn
            at = after = (p - 1) & 0xFFFF;
            break;
          case 2:  // FSRn++
            at = p;
            after = (p + 1) & 0xFFFF;
            break;
          default:  // FSRn--
            at = p;
            after = (p - 1) & 0xFFFF;
            break;
        }
      } else {
        n = word >> 6 & 1;
        at = (fsr(n) + uint32_t(signExtend(word, 6))) & 0xFFFF;
        after = fsr(n);
      }
      if (op.o_op == O::Moviw) {
        uint8_t v = readFsr(at, true);
        if (faulted()) return;
        s.m_w = v;
        setFlags(MS_Z, z(v));
      } else {
        writeFsr(at, s.m_w, true);
        if (faulted()) return;
      }
      setFsr(n, after);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Disassembly

std::string operands(const MidSim &sim, const OpDesc &op, uint32_t at, uint16_t w) {
  const unsigned b = mid_isBaseline(sim.m_dev->md_arch) ? 5 : 7;
  const std::string file = hex(w & ((1u << b) - 1), 2);
  auto fsrName = [](unsigned n) { return std::string(n ? "FSR1" : "FSR0"); };
  switch (op.o_form) {
    case F::None:
      return "";
    case F::FD:
      return file + (w >> b & 1 ? ", f" : ", w");
    case F::F:
      return file;
    case F::FB:
      return file + ", " + std::to_string(w >> b & 7);
    case F::K8:
      return hex(w & 0xFF, 2);
    case F::K7:
      return hex(w & 0x7F, 2);
    case F::K6:
      return hex(w & 0x3F, 2);
    case F::K5:
      return hex(w & 0x1F, 2);
    case F::K3:
      return hex(w & 7, 1);
    case F::Goto12:
      return hex(w & 0x1FF, 3);
    case F::Call12:
      return hex(w & 0xFF, 3);
    case F::Jump14:
      return hex(w & 0x7FF, 3);
    case F::Rel9:
      return hex((at + 1 + uint32_t(signExtend(w, 9))) & 0x7FFF, 4);
    case F::FsrK:
      return fsrName(w >> 6 & 1) + ", " + std::to_string(signExtend(w, 6));
    case F::IndMode: {
      std::string n = fsrName(w >> 2 & 1);
      static const char *forms[4] = {"++%", "--%", "%++", "%--"};
      std::string t = forms[w & 3];
      return t.replace(t.find('%'), 1, n);
    }
    case F::IndOff:
      return std::to_string(signExtend(w, 6)) + "[" + fsrName(w >> 6 & 1) + "]";
    case F::Port:
      return std::to_string(w & 7);
  }
  return "";
}

void prepareCode(MidSim &sim) {
  sim.m_code.assign(sim.m_prog.size(), MidInst{noRow});
  for (size_t i = 0; i < sim.m_prog.size(); i++) {
    uint16_t word = sim.m_prog[i];
    sim.m_code[i].mi_row = word > wordMask(sim.m_dev->md_arch) ? noRow : (*sim.m_decode)[word];
  }
  sim.m_codeStale = false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Interface

uint32_t mid_dataSize(const MidDevice &dev) {
  return mid_isEnhanced(dev.md_arch) ? 0x10000 : dev.md_banks * dev.md_bankSize;
}

void mid_init(MidSim &sim, const MidDevice *dev) {
  sim = MidSim{};
  sim.m_dev = dev;
  const MidArch arch = dev->md_arch;
  sim.m_prog.assign(dev->md_progWords, wordMask(arch));
  if (mid_isBaseline(arch)) sim.m_prog.back() = midCalibrationWord;
  const uint32_t size = dev->md_banks * dev->md_bankSize;
  sim.m_data.assign(size, 0);
  sim.m_attr.assign(size, 0);
  sim.m_home.assign(size, 0);
  for (uint32_t a = 0; a < size; a++) sim.m_home[a] = uint16_t(a);
  for (const MidAlias &al : dev->md_aliases)
    for (uint32_t a = al.ma_lo; a <= al.ma_hi && a < size; a++)
      sim.m_home[a] = uint16_t(al.ma_home + (a - al.ma_lo));
  for (const SimRange &r : dev->md_unimplemented)
    for (uint32_t a = r.rn_lo; a <= r.rn_hi && a < size; a++) sim.m_home[a] = midNoHome;
  // Registers with side effects or write masks.
  std::vector<uint32_t> special = {MR_INDF, MR_PCL, MR_STATUS};
  if (mid_isBaseline(arch)) special.push_back(MR_FSR);
  if (!mid_isBaseline(arch)) special.push_back(MR_PCLATH);
  if (mid_isEnhanced(arch))
    special.insert(special.end(), {MR_INDF1, MR_BSR, MR_WREG, MR_STKPTR, MR_TOSL, MR_TOSH});
  for (uint32_t a : special)
    if (a < size) sim.m_attr[a] |= MA_Special;
  // The registers that decide interrupts.
  if (!mid_isBaseline(arch)) sim.m_attr[MR_INTCON] |= MA_Watched;
  for (const MidIrqSource &src : dev->md_sources)
    for (uint32_t a : {src.mq_flagAddr, src.mq_enableAddr})
      if (a < size && sim.m_home[a] != midNoHome) sim.m_attr[sim.m_home[a]] |= MA_Watched;
  sim.m_stack.assign(dev->md_stackDepth + 1, 0);
  sim.m_decode = &decoderFor(arch);
}

void mid_loadWords(MidSim &sim, uint32_t addr, const std::vector<uint16_t> &words) {
  for (uint16_t w : words) {
    if (addr < sim.m_prog.size()) sim.m_prog[addr] = w;
    addr++;
  }
  sim.m_codeStale = true;
}

bool mid_loadHexText(MidSim &sim, const std::string &text, std::string &error) {
  const MidDevice &d = *sim.m_dev;
  return sim_readHexRecords(
      text,
      [&](uint32_t addr, uint8_t byte) -> std::string {
        const uint32_t word = addr >> 1;
        if (word < sim.m_prog.size()) {
          uint16_t &w = sim.m_prog[word];
          w = addr & 1 ? uint16_t((w & 0xFF) | byte << 8) : uint16_t((w & 0xFF00) | byte);
          sim.m_codeStale = true;
        } else if (sim_inRanges(d.md_otherMem, word)) {
          sim.m_otherMem[addr] = byte;
        } else {
          return "address " + sim_hex(addr, 6) + " (word " + hex(word, 4) +
                 ") outside the memory of the " + d.md_name;
        }
        return "";
      },
      error);
}

bool mid_loadHexFile(MidSim &sim, const std::string &path, std::string &error) {
  return sim_loadHexFileWith(
      path, [&](const std::string &text, std::string &e) { return mid_loadHexText(sim, text, e); },
      error);
}

void mid_reset(MidSim &sim) {
  const MidDevice &d = *sim.m_dev;
  sim.m_mainEntered = false;
  std::fill(sim.m_data.begin(), sim.m_data.end(), 0);
  for (const SimRange &r : d.md_ram)
    for (uint32_t a = r.rn_lo; a <= r.rn_hi; a++) sim.m_data[a] = sim.m_ramFill;
  for (const MidResetValue &rv : d.md_resetValues) sim.m_data[rv.rv_addr] = rv.rv_value;
  sim.m_data[MR_STATUS] = (MS_TO | MS_PD) & d.md_statusMask;
  std::fill(sim.m_stack.begin(), sim.m_stack.end(), 0);
  sim.m_sp = 0;
  sim.m_w = 0;
  sim.m_bsr = 0;
  sim.m_option = 0xFF;
  sim.m_tris = 0xFF;
  sim.m_cycles = 0;
  sim.m_stop = SimStop::None;
  sim.m_irqDirty = true;
  sim.m_irqOpen = nullptr;
  // The baseline starts at its last word, the calibration load, and wraps
  // to 0 from there.
  sim.m_pc = mid_isBaseline(d.md_arch) ? d.md_progWords - 1 : 0;
}

SimStop mid_step(MidSim &sim) {
  Core core(sim);
  sim.m_stop = SimStop::None;
  while (!sim.m_events.empty() && sim.m_events.front().e_cycle <= sim.m_cycles) {
    const SimEvent &e = sim.m_events.front();
    uint16_t home = core.homeOf(e.e_addr);
    if (home != midNoHome) sim.m_data[home] |= uint8_t(1u << e.e_bit);
    sim.m_irqDirty = true;
    sim.m_events.erase(sim.m_events.begin());
  }
  if (core.takeInterrupt()) return sim.m_stop;

  core.addr = sim.m_pc;
  if (sim.m_pc >= sim.m_prog.size()) {
    core.stop(SimStop::PcOutOfRange);
    return sim.m_stop;
  }
  if (sim.m_codeStale) prepareCode(sim);
  const uint16_t word = sim.m_prog[sim.m_pc];
  const uint8_t row = sim.m_code[sim.m_pc].mi_row;
  if (row == noRow) {
    core.stop(SimStop::BadInstruction);
    return sim.m_stop;
  }
  const OpDesc &op = tableOf(sim.m_dev->md_arch)[row];
  const uint64_t before = sim.m_cycles;
  const uint8_t wBefore = sim.m_w, bsrBefore = sim.m_bsr;
  std::string text;
  if (sim.m_trace) text = mid_disassemble(sim, core.addr);
  core.advance(1);
  sim.m_cycles += op.o_cycles;
  core.execute(op, word);
  if (core.pcWritten) sim.m_cycles++;
  sim.m_cycles += core.extraCycles;
  // An instruction that faults has not run: the PC stays on it, and its
  // cycles are not counted.
  if (sim.m_stop != SimStop::None && !sim_stoppedNormally(sim.m_stop) &&
      sim.m_stop != SimStop::ResetInstr) {
    sim.m_cycles = before;
    sim.m_pc = core.addr;
    sim.m_w = wBefore;
    sim.m_bsr = bsrBefore;
  }
  if (sim.m_trace) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%10llu %04X %04X  %-28s W=%02X STATUS=%02X\n",
                  static_cast<unsigned long long>(before), core.addr, word, text.c_str(), sim.m_w,
                  core.status());
    *sim.m_trace << buf;
  }
  return sim.m_stop;
}

SimStop mid_run(MidSim &sim, uint64_t maxCycles) {
  while (sim.m_cycles < maxCycles) {
    SimStop stop = mid_step(sim);
    if (stop != SimStop::None) return stop;
  }
  sim.m_stop = SimStop::Timeout;
  sim.m_stopPc = sim.m_pc;
  sim.m_stopWord = sim.m_pc < sim.m_prog.size() ? sim.m_prog[sim.m_pc] : 0;
  return sim.m_stop;
}

std::string mid_stopText(const MidSim &sim) {
  const OpDesc *op = decode(sim, sim.m_stopWord);
  SimStopFacts f;
  f.sf_stop = sim.m_stop;
  f.sf_at = hex(sim.m_stopPc, 4);
  f.sf_name = op ? op->o_name : "?";
  f.sf_word = hex(sim.m_stopWord, mid_isBaseline(sim.m_dev->md_arch) ? 3 : 4);
  f.sf_data = hex(sim.m_stopAddr, 3);
  f.sf_pushed = hex(sim.m_stopAddr, 4);
  f.sf_depth = sim.m_dev->md_stackDepth;
  return sim_describeStop(f);
}

uint8_t mid_readData(const MidSim &sim, uint32_t addr) {
  Core core(const_cast<MidSim &>(sim));
  if (core.enhanced) return core.readFsr(addr, false);
  return core.read(addr, false);
}

void mid_writeData(MidSim &sim, uint32_t addr, uint8_t value) {
  Core core(sim);
  if (core.enhanced)
    core.writeFsr(addr, value, false);
  else
    core.write(addr, value, false);
}

std::optional<uint32_t> mid_regAddress(const MidSim &sim, const std::string &name) {
  for (const SimReg &r : mid_coreRegs(*sim.m_dev))
    if (strcasecmp(r.rg_name, name.c_str()) == 0) return r.rg_addr;
  for (const SimReg &r : sim.m_dev->md_regs)
    if (strcasecmp(r.rg_name, name.c_str()) == 0) return r.rg_addr;
  return sim_chipReg(sim.m_chipRegs, name, mid_dataSize(*sim.m_dev));
}

void mid_raiseAt(MidSim &sim, uint64_t cycle, uint32_t addr, unsigned bit) {
  sim_schedule(sim.m_events, {cycle, addr, uint8_t(bit & 7)});
}

std::string mid_disassemble(const MidSim &sim, uint32_t addr) {
  uint16_t w = addr < sim.m_prog.size() ? sim.m_prog[addr] : 0;
  const OpDesc *op = decode(sim, w);
  if (!op) return "(invalid " + hex(w, 4) + ")";
  std::string ops = operands(sim, *op, addr, w);
  return ops.empty() ? op->o_name : std::string(op->o_name) + " " + ops;
}
