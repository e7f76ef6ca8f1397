// The KOR18 core: instruction decoding, data-memory access with the
// indirect and special registers, the return stack, interrupts and the
// cycle count.
//
// Behaviour that the instruction layouts leave open follows the family the
// mnemonics name; each such choice is noted where it is made.
#include "kor18sim.h"
#include "sim_file.h"
#include "sim_regs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>

namespace {

// ---------------------------------------------------------------------------
// Decoder table

// How the operand fields sit in the instruction words.
enum class Form : uint8_t {
  None,    // no operand
  FDA,     // f (7:0), d (9), a (8)
  FA,      // f (7:0), a (8)
  FBA,     // f (7:0), bit (11:9), a (8)
  K8,      // literal (7:0)
  K6,      // literal (5:0)
  K4,      // literal (3:0)
  Rel11,   // signed word offset (10:0)
  Rel8,    // signed word offset (7:0)
  Fast,    // fast flag (0)
  Call,    // fast flag (8), target word address (7:0) + second word (11:0)
  Goto,    // target word address (7:0) + second word (11:0)
  Lfsr,    // FSR (5:4), literal high bits (3:0) + second word
  Movff,   // source (11:0), second word destination (11:0)
  Movffl,  // source (13:10 in 3:0, 9:0 in second word 11:2), destination (13:12 in
           // second word 1:0, 11:0 in third word)
  FsrK,    // FSR (7:6), literal (5:0)
  Movsf,   // source offset (6:0), second word destination (11:0)
  Movss,   // source offset (6:0), second word destination offset (6:0)
  Movsfl,  // second word: source offset (8:2), destination (13:12 in 1:0); third
           // word destination (11:0)
  Tbl,     // table mode (1:0): *, *+, *-, +*
};

// What an instruction does.  Grouped by operand form.
// clang-format off
enum class Op : uint8_t {
  Nop, Sleep, ResetInstr, Clrwdt, Push, Pop, Daw, Tblrd, Tblwt, Retfie, Return, Callw, Movlb,
  // byte-oriented, with a destination
  Addwf, Addwfc, Andwf, Comf, Decf, Decfsz, Dcfsnz, Incf, Incfsz, Infsnz, Iorwf, Movf, Rlcf,
  Rlncf, Rrcf, Rrncf, Subfwb, Subwf, Subwfb, Swapf, Xorwf,
  // byte-oriented, file only
  Cpfseq, Cpfsgt, Cpfslt, Tstfsz, Setf, Clrf, Negf, Movwf, Mulwf,
  // bit-oriented
  Bcf, Bsf, Btg, Btfsc, Btfss,
  // literal
  Addlw, Andlw, Iorlw, Xorlw, Sublw, Mullw, Movlw, Retlw,
  // control and moves
  Bra, Rcall, Bcond, Goto, Call, Lfsr, Movff, Movffl,
  // extended set
  Addfsr, Subfsr, Addulnk, Subulnk, Pushl, Movsf, Movss, Movsfl,
  Unsupported,
};
// clang-format on

// Where an instruction exists.
enum class Avail : uint8_t {
  All,
  ExtData,        // devices with extended data memory
  Xinst,          // the extended instruction set switched on
  ExtDataOrXinst  // either of the two
};

struct OpDesc {
  const char *o_name;
  uint16_t o_match;  // the word's bits under o_mask
  uint16_t o_mask;
  Form o_form;
  Op o_op;
  uint8_t o_words;
  uint8_t o_cycles;  // cycles without a skip, a taken branch or a write to PCL
  uint8_t o_status;  // STATUS bits written
  Avail o_avail;
};

constexpr uint8_t ZN = ST_Z | ST_N;
constexpr uint8_t CZN = ST_C | ST_Z | ST_N;
constexpr uint8_t ALL = ST_ALL;
using F = Form;
using O = Op;
using A = Avail;

// The first row that matches a word (and exists on the device) decodes it.
const OpDesc opTable[] = {
    {"nop", 0x0000, 0xFFFF, F::None, O::Nop, 1, 1, 0, A::All},
    {"halt", 0x0001, 0xFFFF, F::None, O::Unsupported, 1, 1, 0, A::All},
    {"movsfl", 0x0002, 0xFFFF, F::Movsfl, O::Movsfl, 3, 3, 0, A::Xinst},
    {"sleep", 0x0003, 0xFFFF, F::None, O::Sleep, 1, 1, 0, A::All},
    {"clrwdt", 0x0004, 0xFFFF, F::None, O::Clrwdt, 1, 1, 0, A::All},
    {"push", 0x0005, 0xFFFF, F::None, O::Push, 1, 1, 0, A::All},
    {"pop", 0x0006, 0xFFFF, F::None, O::Pop, 1, 1, 0, A::All},
    {"daw", 0x0007, 0xFFFF, F::None, O::Daw, 1, 1, ST_C, A::All},
    {"tblrd", 0x0008, 0xFFFC, F::Tbl, O::Tblrd, 1, 2, 0, A::All},
    {"tblwt", 0x000C, 0xFFFC, F::Tbl, O::Tblwt, 1, 2, 0, A::All},
    {"retfie", 0x0010, 0xFFFE, F::Fast, O::Retfie, 1, 2, 0, A::All},
    {"return", 0x0012, 0xFFFE, F::Fast, O::Return, 1, 2, 0, A::All},
    {"callw", 0x0014, 0xFFFF, F::None, O::Callw, 1, 2, 0, A::ExtDataOrXinst},
    {"movffl", 0x0060, 0xFFF0, F::Movffl, O::Movffl, 3, 3, 0, A::ExtData},
    {"dboff", 0x0070, 0xFFFF, F::None, O::Unsupported, 1, 1, 0, A::All},
    {"dbout", 0x0071, 0xFFFF, F::None, O::Unsupported, 1, 1, 0, A::All},
    {"extexit", 0x0072, 0xFFFF, F::None, O::Unsupported, 1, 1, 0, A::All},
    {"dbin", 0x0073, 0xFFFF, F::None, O::Unsupported, 1, 1, 0, A::All},
    {"trap", 0x00C0, 0xFFFF, F::None, O::Unsupported, 1, 1, 0, A::All},
    {"trap", 0x00E0, 0xFFFF, F::None, O::Unsupported, 1, 1, 0, A::All},
    {"tret", 0x00E1, 0xFFFF, F::None, O::Unsupported, 1, 1, 0, A::All},
    {"reset", 0x00FF, 0xFFFF, F::None, O::ResetInstr, 1, 1, ALL, A::All},
    {"movlb", 0x0100, 0xFFC0, F::K6, O::Movlb, 1, 1, 0, A::ExtData},
    {"movlb", 0x0100, 0xFFF0, F::K4, O::Movlb, 1, 1, 0, A::All},
    {"setcnt", 0x0140, 0xFFC0, F::K6, O::Unsupported, 1, 1, 0, A::All},
    {"mulwf", 0x0200, 0xFE00, F::FA, O::Mulwf, 1, 1, 0, A::All},
    {"decf", 0x0400, 0xFC00, F::FDA, O::Decf, 1, 1, ALL, A::All},
    {"sublw", 0x0800, 0xFF00, F::K8, O::Sublw, 1, 1, ALL, A::All},
    {"iorlw", 0x0900, 0xFF00, F::K8, O::Iorlw, 1, 1, ZN, A::All},
    {"xorlw", 0x0A00, 0xFF00, F::K8, O::Xorlw, 1, 1, ZN, A::All},
    {"andlw", 0x0B00, 0xFF00, F::K8, O::Andlw, 1, 1, ZN, A::All},
    {"retlw", 0x0C00, 0xFF00, F::K8, O::Retlw, 1, 2, 0, A::All},
    {"mullw", 0x0D00, 0xFF00, F::K8, O::Mullw, 1, 1, 0, A::All},
    {"movlw", 0x0E00, 0xFF00, F::K8, O::Movlw, 1, 1, 0, A::All},
    {"addlw", 0x0F00, 0xFF00, F::K8, O::Addlw, 1, 1, ALL, A::All},
    {"iorwf", 0x1000, 0xFC00, F::FDA, O::Iorwf, 1, 1, ZN, A::All},
    {"andwf", 0x1400, 0xFC00, F::FDA, O::Andwf, 1, 1, ZN, A::All},
    {"xorwf", 0x1800, 0xFC00, F::FDA, O::Xorwf, 1, 1, ZN, A::All},
    {"comf", 0x1C00, 0xFC00, F::FDA, O::Comf, 1, 1, ZN, A::All},
    {"addwfc", 0x2000, 0xFC00, F::FDA, O::Addwfc, 1, 1, ALL, A::All},
    {"addwf", 0x2400, 0xFC00, F::FDA, O::Addwf, 1, 1, ALL, A::All},
    {"incf", 0x2800, 0xFC00, F::FDA, O::Incf, 1, 1, ALL, A::All},
    {"decfsz", 0x2C00, 0xFC00, F::FDA, O::Decfsz, 1, 1, 0, A::All},
    {"rrcf", 0x3000, 0xFC00, F::FDA, O::Rrcf, 1, 1, CZN, A::All},
    {"rlcf", 0x3400, 0xFC00, F::FDA, O::Rlcf, 1, 1, CZN, A::All},
    {"swapf", 0x3800, 0xFC00, F::FDA, O::Swapf, 1, 1, 0, A::All},
    {"incfsz", 0x3C00, 0xFC00, F::FDA, O::Incfsz, 1, 1, 0, A::All},
    {"rrncf", 0x4000, 0xFC00, F::FDA, O::Rrncf, 1, 1, ZN, A::All},
    {"rlncf", 0x4400, 0xFC00, F::FDA, O::Rlncf, 1, 1, ZN, A::All},
    {"infsnz", 0x4800, 0xFC00, F::FDA, O::Infsnz, 1, 1, 0, A::All},
    {"dcfsnz", 0x4C00, 0xFC00, F::FDA, O::Dcfsnz, 1, 1, 0, A::All},
    {"movf", 0x5000, 0xFC00, F::FDA, O::Movf, 1, 1, ZN, A::All},
    {"subfwb", 0x5400, 0xFC00, F::FDA, O::Subfwb, 1, 1, ALL, A::All},
    {"subwfb", 0x5800, 0xFC00, F::FDA, O::Subwfb, 1, 1, ALL, A::All},
    {"subwf", 0x5C00, 0xFC00, F::FDA, O::Subwf, 1, 1, ALL, A::All},
    {"cpfslt", 0x6000, 0xFE00, F::FA, O::Cpfslt, 1, 1, 0, A::All},
    {"cpfseq", 0x6200, 0xFE00, F::FA, O::Cpfseq, 1, 1, 0, A::All},
    {"cpfsgt", 0x6400, 0xFE00, F::FA, O::Cpfsgt, 1, 1, 0, A::All},
    {"tstfsz", 0x6600, 0xFE00, F::FA, O::Tstfsz, 1, 1, 0, A::All},
    {"setf", 0x6800, 0xFE00, F::FA, O::Setf, 1, 1, 0, A::All},
    {"clrf", 0x6A00, 0xFE00, F::FA, O::Clrf, 1, 1, ST_Z, A::All},
    {"negf", 0x6C00, 0xFE00, F::FA, O::Negf, 1, 1, ALL, A::All},
    {"movwf", 0x6E00, 0xFE00, F::FA, O::Movwf, 1, 1, 0, A::All},
    {"btg", 0x7000, 0xF000, F::FBA, O::Btg, 1, 1, 0, A::All},
    {"bsf", 0x8000, 0xF000, F::FBA, O::Bsf, 1, 1, 0, A::All},
    {"bcf", 0x9000, 0xF000, F::FBA, O::Bcf, 1, 1, 0, A::All},
    {"btfss", 0xA000, 0xF000, F::FBA, O::Btfss, 1, 1, 0, A::All},
    {"btfsc", 0xB000, 0xF000, F::FBA, O::Btfsc, 1, 1, 0, A::All},
    {"movff", 0xC000, 0xF000, F::Movff, O::Movff, 2, 2, 0, A::All},
    {"bra", 0xD000, 0xF800, F::Rel11, O::Bra, 1, 2, 0, A::All},
    {"rcall", 0xD800, 0xF800, F::Rel11, O::Rcall, 1, 2, 0, A::All},
    {"bz", 0xE000, 0xFF00, F::Rel8, O::Bcond, 1, 1, 0, A::All},
    {"bnz", 0xE100, 0xFF00, F::Rel8, O::Bcond, 1, 1, 0, A::All},
    {"bc", 0xE200, 0xFF00, F::Rel8, O::Bcond, 1, 1, 0, A::All},
    {"bnc", 0xE300, 0xFF00, F::Rel8, O::Bcond, 1, 1, 0, A::All},
    {"bov", 0xE400, 0xFF00, F::Rel8, O::Bcond, 1, 1, 0, A::All},
    {"bnov", 0xE500, 0xFF00, F::Rel8, O::Bcond, 1, 1, 0, A::All},
    {"bn", 0xE600, 0xFF00, F::Rel8, O::Bcond, 1, 1, 0, A::All},
    {"bnn", 0xE700, 0xFF00, F::Rel8, O::Bcond, 1, 1, 0, A::All},
    // FSR number 3 of addfsr/subfsr is FSR2 with a return
    {"addulnk", 0xE8C0, 0xFFC0, F::K6, O::Addulnk, 1, 2, 0, A::Xinst},
    {"addfsr", 0xE800, 0xFF00, F::FsrK, O::Addfsr, 1, 1, 0, A::ExtDataOrXinst},
    {"subulnk", 0xE9C0, 0xFFC0, F::K6, O::Subulnk, 1, 2, 0, A::Xinst},
    {"subfsr", 0xE900, 0xFF00, F::FsrK, O::Subfsr, 1, 1, 0, A::ExtDataOrXinst},
    {"pushl", 0xEA00, 0xFF00, F::K8, O::Pushl, 1, 1, 0, A::Xinst},
    {"movss", 0xEB80, 0xFF80, F::Movss, O::Movss, 2, 2, 0, A::Xinst},
    {"movsf", 0xEB00, 0xFF80, F::Movsf, O::Movsf, 2, 2, 0, A::Xinst},
    {"call", 0xEC00, 0xFE00, F::Call, O::Call, 2, 2, 0, A::All},
    {"lfsr", 0xEE00, 0xFFC0, F::Lfsr, O::Lfsr, 2, 2, 0, A::All},
    {"goto", 0xEF00, 0xFF00, F::Goto, O::Goto, 2, 2, 0, A::All},
    // the second word of a two- or three-word instruction runs as a nop
    {"nop", 0xF000, 0xF000, F::None, O::Nop, 1, 1, 0, A::All},
};
constexpr unsigned opCount = sizeof opTable / sizeof opTable[0];
constexpr uint8_t noOp = 0xFF;
static_assert(opCount < noOp, "decoder indexes must fit a byte");

bool existsOn(const OpDesc &op, const SimDevice &dev) {
  switch (op.o_avail) {
    case A::All:
      return true;
    case A::ExtData:
      return dev.d_extData;
    case A::Xinst:
      return dev.d_xinstAddr != 0;
    case A::ExtDataOrXinst:
      return dev.d_extData || dev.d_xinstAddr != 0;
  }
  return false;
}

bool enabledNow(const OpDesc &op, const Sim &sim) {
  switch (op.o_avail) {
    case A::All:
    case A::ExtData:
      return true;
    case A::Xinst:
      return sim.s_xinst;
    case A::ExtDataOrXinst:
      return sim.s_dev->d_extData || sim.s_xinst;
  }
  return false;
}

// For every word the index of the row that decodes it on the device; made
// once per device.
const std::vector<uint8_t> &decoderFor(const SimDevice &dev) {
  static std::map<const SimDevice *, std::vector<uint8_t>> made;
  std::vector<uint8_t> &table = made[&dev];
  if (table.empty()) {
    table.assign(0x10000, noOp);
    for (uint32_t w = 0; w < 0x10000; w++)
      for (unsigned i = 0; i < opCount; i++)
        if ((w & opTable[i].o_mask) == opTable[i].o_match && existsOn(opTable[i], dev)) {
          table[w] = uint8_t(i);
          break;
        }
  }
  return table;
}

const OpDesc *decode(const Sim &sim, uint16_t word) {
  uint8_t i = (*sim.s_decode)[word];
  return i == noOp ? nullptr : &opTable[i];
}

// The instruction word at a byte address of the program space.
uint16_t wordAt(const Sim &sim, uint32_t a) {
  return uint16_t(sim_readProg(sim, a) | sim_readProg(sim, a + 1) << 8);
}

// ---------------------------------------------------------------------------
// Operand fields

int32_t signExtend(uint32_t v, unsigned bits) {
  uint32_t m = 1u << (bits - 1);
  return int32_t((v ^ m) - m);
}

struct Words {
  uint16_t w1, w2, w3;
};

// ---------------------------------------------------------------------------
// Machine state helpers

struct Core {
  Sim &s;
  const SimDevice &d;
  uint32_t addr = 0;       // address of the instruction being executed
  bool pcWritten = false;  // the instruction wrote PCL
  Core(Sim &sim) : s(sim), d(*sim.s_dev) {}

  uint32_t dataMask() const { return d.d_dataSize - 1; }
  uint32_t sfr(uint32_t offset) const { return d.d_sfrBank | offset; }
  uint8_t &reg(uint32_t offset) { return s.s_data[sfr(offset)]; }
  uint8_t w() const { return s.s_data[sfr(R_WREG)]; }
  void setW(uint8_t v) { reg(R_WREG) = v; }
  uint8_t status() const { return s.s_data[sfr(R_STATUS)]; }
  bool flag(uint8_t bit) const { return status() & bit; }
  void setFlags(uint8_t mask, uint8_t value) {
    reg(R_STATUS) = uint8_t((status() & ~mask) | (value & mask));
  }

  // FSRn as a data address.
  static uint32_t fsrLow(unsigned n) { return n == 0 ? R_FSR0L : n == 1 ? R_FSR1L : R_FSR2L; }
  uint32_t fsr(unsigned n) {
    return (reg(fsrLow(n)) | uint32_t(reg(fsrLow(n) + 1)) << 8) & dataMask();
  }
  void setFsr(unsigned n, uint32_t v) {
    v &= dataMask();
    reg(fsrLow(n)) = uint8_t(v);
    reg(fsrLow(n) + 1) = uint8_t(v >> 8);
  }

  // The indirect register at a data address: FSR number and kind (0 INDF,
  // 1 POSTINC, 2 POSTDEC, 3 PREINC, 4 PLUSW), or -1.
  int indirectAt(uint32_t a, unsigned &kind) const {
    if ((a & ~0xFFu) != d.d_sfrBank) return -1;
    uint32_t off = a & 0xFF;
    static const uint32_t indf[3] = {R_INDF0, R_INDF1, R_INDF2};
    for (unsigned n = 0; n < 3; n++)
      if (off <= indf[n] && off + 4 >= indf[n]) {
        kind = indf[n] - off;
        return int(n);
      }
    return -1;
  }

  // The address an access to `a` reaches: an indirect register stands for
  // the address in its FSR, which it moves as its kind says.
  uint32_t resolve(uint32_t a) {
    unsigned kind = 0;
    int n = indirectAt(a, kind);
    if (n < 0) return a;
    uint32_t p = fsr(n);
    switch (kind) {
      case 1:
        setFsr(n, p + 1);
        return p;
      case 2:
        setFsr(n, p - 1);
        return p;
      case 3:
        setFsr(n, p + 1);
        return (p + 1) & dataMask();
      case 4:
        return (p + uint32_t(int32_t(int8_t(w())))) & dataMask();
      default:
        return p;
    }
  }

  // The data address of a file operand.  The access bank is the low part of
  // bank 0 and the high part of the SFR bank; in extended mode its first
  // 0x60 bytes are FSR2-relative instead (indexed literal offset).
  uint32_t fileAddr(uint32_t f, bool banked) {
    if (banked) return resolve(((s.s_data[sfr(R_BSR)] & d.d_bsrMask) << 8 | f) & dataMask());
    if (s.s_xinst && f < 0x60) return (fsr(2) + f) & dataMask();
    return resolve(f < d.d_accessSplit ? f : d.d_sfrBank | f);
  }

  bool unimplemented(uint32_t a) const { return s.s_dataAttr[a] & DA_Unimplemented; }

  uint32_t tos() const { return s.s_sp ? s.s_stack[s.s_sp] : 0; }

  // A data read as the program does it (program false: as the outside
  // world looks, without side effects).  Reading PCL loads PCLATH and
  // PCLATU from the PC; an indirect register reached through an FSR reads 0.
  // The program's read of an unimplemented address stops the run.
  uint8_t read(uint32_t a, bool program = true) {
    a &= dataMask();
    if (unimplemented(a)) {
      if (program) fault(SimStop::BadRead, a);
      return 0;
    }
    unsigned kind;
    if (indirectAt(a, kind) >= 0) return 0;
    if ((a & ~0xFFu) == d.d_sfrBank) {
      switch (a & 0xFF) {
        case R_PCL:
          if (program) {
            reg(R_PCLATH) = uint8_t(s.s_pc >> 8);
            reg(R_PCLATU) = uint8_t(s.s_pc >> 16) & 0x1F;
          }
          return uint8_t(s.s_pc);
        case R_TOSL:
          return uint8_t(tos());
        case R_TOSH:
          return uint8_t(tos() >> 8);
        case R_TOSU:
          return uint8_t(tos() >> 16) & 0x1F;
        case R_STKPTR:
          return uint8_t(s.s_sp | s.s_stkFlags);
      }
    }
    return s.s_data[a];
  }

  // A data write.  Writing PCL jumps to PCLATU:PCLATH:value; the stack
  // registers change the return stack; unimplemented bits read 0.  The
  // program's write to an unimplemented address stops the run; from
  // outside (program false) it is lost.
  void write(uint32_t a, uint8_t v, bool program = true) {
    a &= dataMask();
    if (unimplemented(a)) {
      if (program) fault(SimStop::BadWrite, a);
      return;
    }
    unsigned kind;
    if (indirectAt(a, kind) >= 0) return;
    if ((a & ~0xFFu) == d.d_sfrBank) {
      auto setTos = [&](unsigned shift, uint32_t mask) {
        if (s.s_sp)
          s.s_stack[s.s_sp] = (s.s_stack[s.s_sp] & ~(mask << shift)) | (v & mask) << shift;
      };
      switch (a & 0xFF) {
        case R_PCL:
          s.s_pc = (uint32_t(reg(R_PCLATU)) << 16 | uint32_t(reg(R_PCLATH)) << 8 | v) & ~1u;
          pcWritten = true;
          return;
        case R_TOSL:
          setTos(0, 0xFF);
          return;
        case R_TOSH:
          setTos(8, 0xFF);
          return;
        case R_TOSU:
          setTos(16, 0x1F);
          return;
        case R_STKPTR:
          // The level can be set; STKFUL and STKUNF can only be cleared.
          s.s_sp = std::min<unsigned>(v & 0x1F, d.d_stackDepth);
          s.s_stkFlags &= v & 0xC0;
          return;
        case R_BSR:
          v &= d.d_bsrMask;
          break;
        case R_FSR0H:
        case R_FSR1H:
        case R_FSR2H:
          v &= dataMask() >> 8;
          break;
        case R_TBLPTRU:
          v &= 0x3F;
          break;
        case R_PCLATU:
          v &= 0x1F;
          break;
        case R_STATUS:
          v &= ST_ALL;
          break;
      }
    }
    s.s_data[a] = v;
  }

  void stop(SimStop why, uint32_t at = 0) {
    s.s_stop = why;
    s.s_stopPc = addr;
    s.s_stopWord = progWord(addr);
    s.s_stopAddr = at;
  }
  // A fault of the instruction: the first one it makes is the one reported.
  void fault(SimStop why, uint32_t at) {
    if (s.s_stop == SimStop::None) stop(why, at);
  }

  uint16_t progWord(uint32_t a) const { return wordAt(s, a); }

  // Return stack.  A push onto a full stack stops the run.
  bool push(uint32_t ret) {
    if (s.s_sp >= d.d_stackDepth) {
      s.s_stkFlags |= 0x80;
      fault(SimStop::StackOverflow, ret & 0x1FFFFF);
      return false;
    }
    s.s_stack[++s.s_sp] = ret & 0x1FFFFF;
    return true;
  }
  // A pop from an empty stack (pop, or retfie with no interrupt to return
  // from) stops the run.
  bool underflows() {
    if (s.s_sp != 0) return false;
    s.s_stkFlags |= 0x40;
    fault(SimStop::StackUnderflow, 0);
    return true;
  }

  // The destination a move (movff and its kin) reaches: PCL and the top of
  // the stack cannot be written this way.
  uint32_t moveDest(uint32_t to) {
    to &= dataMask();
    if ((to & ~0xFFu) == d.d_sfrBank) {
      uint32_t off = to & 0xFF;
      if (off == R_PCL || off == R_TOSL || off == R_TOSH || off == R_TOSU)
        fault(SimStop::MoveToPc, to);
    }
    return to;
  }
  // A move's write, unless its destination faulted.
  void moveTo(uint32_t to, uint8_t v) {
    if (s.s_stop == SimStop::None) write(to, v);
  }
  // A return from an empty stack ends the program normally: it is how
  // main() comes back when it was entered with a goto.
  bool ret() {
    if (s.s_sp == 0) {
      stop(SimStop::ReturnFromTop);
      return false;
    }
    s.s_pc = s.s_stack[s.s_sp--];
    return true;
  }

  void saveShadow(unsigned set) { s.s_shadow[set] = {w(), status(), reg(R_BSR), {}}; }
  // The hardware context save of a device with a vector table: the
  // indirect, product and latch registers besides W, STATUS and BSR.
  static constexpr uint32_t contextRegs[10] = {R_FSR0L, R_FSR0H, R_FSR1L, R_FSR1H,  R_FSR2L,
                                               R_FSR2H, R_PRODL, R_PRODH, R_PCLATH, R_PCLATU};
  void saveContext(unsigned set) {
    for (size_t i = 0; i < std::size(contextRegs); ++i)
      s.s_shadow[set].sh_context[i] = reg(contextRegs[i]);
  }
  void restoreContext(unsigned set) {
    for (size_t i = 0; i < std::size(contextRegs); ++i)
      reg(contextRegs[i]) = s.s_shadow[set].sh_context[i];
  }
  void restoreShadow(unsigned set) {
    setW(s.s_shadow[set].sh_w);
    reg(R_STATUS) = s.s_shadow[set].sh_status;
    reg(R_BSR) = s.s_shadow[set].sh_bsr;
  }

  bool vectored() const { return d.d_ivtBaseL != 0; }
  uint32_t ivtBase() const {
    return s.s_data[d.d_ivtBaseL] | s.s_data[d.d_ivtBaseL + 1] << 8 |
           (s.s_data[d.d_ivtBaseL + 2] & 0x1F) << 16;
  }

  // The interrupt level in service on a device with a vector table: 2 high,
  // 1 low, 0 none (from the status bits it keeps).
  unsigned levelInService() const {
    uint8_t st = s.s_data[d.d_statAddr];
    if (st >> d.d_statHighBit & 1) return 2;
    if (st >> d.d_statLowBit & 1) return 1;
    return 0;
  }

  // The request an interrupt would be taken for now, or nullptr.
  const SimIrqSource *request(bool &high) const;
  bool takeInterrupt();
  void execute(const OpDesc &op, const Words &wd);
  void skipNext();
  void branchTo(uint32_t target);
};

// ---------------------------------------------------------------------------
// Arithmetic

struct Alu {
  uint8_t r;
  uint8_t st;  // the five STATUS bits as the operation computes them
};

uint8_t zn(uint8_t r) { return uint8_t((r == 0 ? ST_Z : 0) | (r & 0x80 ? ST_N : 0)); }

// a + b + carry; a subtraction a - b - borrow is a + ~b + not-borrow, which
// gives C and DC as "no borrow".
Alu add(uint8_t a, uint8_t b, unsigned carry) {
  unsigned sum = unsigned(a) + b + carry;
  uint8_t r = uint8_t(sum);
  uint8_t st = zn(r);
  if (sum > 0xFF) st |= ST_C;
  if ((a & 0xFu) + (b & 0xFu) + carry > 0xF) st |= ST_DC;
  if (~(a ^ b) & (a ^ r) & 0x80) st |= ST_OV;
  return {r, st};
}

Alu logic(uint8_t r) { return {r, zn(r)}; }

// Decimal adjust of W after adding two packed BCD bytes: each nibble above
// 9, or with its carry set, gets 6 added.  C is set by a carry out of the
// adjustment and is never cleared.
Alu decimalAdjust(uint8_t w, uint8_t status) {
  unsigned v = w;
  if ((v & 0x0F) > 9 || (status & ST_DC)) v += 0x06;
  if (v > 0x9F || (status & ST_C)) v += 0x60;
  uint8_t st = uint8_t(status & ~ST_C);
  if (v > 0xFF || (status & ST_C)) st |= ST_C;
  return {uint8_t(v), st};
}

// The result of a byte-oriented instruction with a destination on the
// register value v; skip tells whether the next instruction is skipped.
inline Alu fdaResult(Op op, uint8_t v, uint8_t w, unsigned c, bool &skip) {
  Alu res{};
  skip = false;
  switch (op) {
    case O::Addwf:
      res = add(v, w, 0);
      break;
    case O::Addwfc:
      res = add(v, w, c);
      break;
    case O::Andwf:
      res = logic(v & w);
      break;
    case O::Iorwf:
      res = logic(v | w);
      break;
    case O::Xorwf:
      res = logic(v ^ w);
      break;
    case O::Comf:
      res = logic(uint8_t(~v));
      break;
    case O::Movf:
      res = logic(v);
      break;
    case O::Incf:
      res = add(v, 0, 1);
      break;
    case O::Decf:
      res = add(v, 0xFE, 1);
      break;
    case O::Subwf:
      res = add(v, uint8_t(~w), 1);
      break;
    case O::Subwfb:
      res = add(v, uint8_t(~w), c);
      break;
    case O::Subfwb:
      res = add(w, uint8_t(~v), c);
      break;
    case O::Rlcf:
      res = {uint8_t(v << 1 | c), uint8_t(zn(uint8_t(v << 1 | c)) | v >> 7)};
      break;
    case O::Rrcf:
      res = {uint8_t(v >> 1 | c << 7), uint8_t(zn(uint8_t(v >> 1 | c << 7)) | (v & 1))};
      break;
    case O::Rlncf:
      res = logic(uint8_t(v << 1 | v >> 7));
      break;
    case O::Rrncf:
      res = logic(uint8_t(v >> 1 | v << 7));
      break;
    case O::Swapf:
      res.r = uint8_t(v << 4 | v >> 4);
      break;
    case O::Decfsz:
      res.r = uint8_t(v - 1);
      skip = res.r == 0;
      break;
    case O::Dcfsnz:
      res.r = uint8_t(v - 1);
      skip = res.r != 0;
      break;
    case O::Incfsz:
      res.r = uint8_t(v + 1);
      skip = res.r == 0;
      break;
    case O::Infsnz:
      res.r = uint8_t(v + 1);
      skip = res.r != 0;
      break;
    default:
      break;
  }
  return res;
}

// The result of a literal instruction that computes W from W and k.
inline Alu literalResult(Op op, uint8_t w, uint8_t k) {
  switch (op) {
    case O::Addlw:
      return add(w, k, 0);
    case O::Sublw:
      return add(k, uint8_t(~w), 1);
    case O::Andlw:
      return logic(w & k);
    case O::Iorlw:
      return logic(w | k);
    default:  // xorlw
      return logic(w ^ k);
  }
}

// ---------------------------------------------------------------------------
// Execution

void Core::skipNext() {
  const OpDesc *next = decode(s, progWord(s.s_pc));
  unsigned words = next ? next->o_words : 1;
  s.s_pc += 2 * words;
  s.s_cycles += words;
}

// A taken branch to itself can only loop for ever, unless an interrupt
// request is still to come: then the loop is where the program waits.
void Core::branchTo(uint32_t target) {
  s.s_pc = target & 0x1FFFFF;
  if (target == addr && s.s_events.empty()) stop(SimStop::SelfLoop);
}

void Core::execute(const OpDesc &op, const Words &wd) {
  const uint16_t word = wd.w1;
  const uint8_t f = uint8_t(word);
  const bool banked = word & 0x100;
  const bool toFile = word & 0x200;
  const uint8_t k = uint8_t(word);
  const uint8_t c = flag(ST_C) ? 1 : 0;

  // A result goes to W or to the file register.  When the file register is
  // STATUS and the instruction sets flags, the write to the five flag bits
  // is disabled and the flags alone decide them.  An instruction whose
  // operand faulted stores nothing.
  auto store = [&](uint32_t fa, bool file, Alu res) {
    if (s.s_stop != SimStop::None) return;
    if (!file)
      setW(res.r);
    else if (!(fa == sfr(R_STATUS) && op.o_status))
      write(fa, res.r);
    setFlags(op.o_status, res.st);
  };

  switch (op.o_op) {
    case O::Nop:
    case O::Clrwdt:  // no watchdog is modelled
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

    case O::Addwf:
    case O::Addwfc:
    case O::Andwf:
    case O::Comf:
    case O::Decf:
    case O::Decfsz:
    case O::Dcfsnz:
    case O::Incf:
    case O::Incfsz:
    case O::Infsnz:
    case O::Iorwf:
    case O::Movf:
    case O::Rlcf:
    case O::Rlncf:
    case O::Rrcf:
    case O::Rrncf:
    case O::Subfwb:
    case O::Subwf:
    case O::Subwfb:
    case O::Swapf:
    case O::Xorwf: {
      uint32_t fa = fileAddr(f, banked);
      bool skip;
      Alu res = fdaResult(op.o_op, read(fa), w(), c, skip);
      store(fa, toFile, res);
      if (skip) skipNext();
      return;
    }

    case O::Cpfseq:
    case O::Cpfsgt:
    case O::Cpfslt:
    case O::Tstfsz: {
      uint8_t v = read(fileAddr(f, banked));
      bool skip = op.o_op == O::Cpfseq   ? v == w()
                  : op.o_op == O::Cpfsgt ? v > w()
                  : op.o_op == O::Cpfslt ? v < w()
                                         : v == 0;
      if (skip) skipNext();
      return;
    }
    case O::Setf:
      store(fileAddr(f, banked), true, {0xFF, 0});
      return;
    case O::Clrf:
      store(fileAddr(f, banked), true, {0, ST_Z});
      return;
    case O::Movwf:
      store(fileAddr(f, banked), true, {w(), 0});
      return;
    case O::Negf: {
      uint32_t fa = fileAddr(f, banked);
      store(fa, true, add(0, uint8_t(~read(fa)), 1));
      return;
    }
    case O::Mulwf:
    case O::Mullw: {
      unsigned p = unsigned(w()) * (op.o_op == O::Mulwf ? read(fileAddr(f, banked)) : k);
      if (s.s_stop != SimStop::None) return;
      reg(R_PRODL) = uint8_t(p);
      reg(R_PRODH) = uint8_t(p >> 8);
      return;
    }

    case O::Bcf:
    case O::Bsf:
    case O::Btg:
    case O::Btfsc:
    case O::Btfss: {
      uint32_t fa = fileAddr(f, banked);
      uint8_t v = read(fa);
      uint8_t m = uint8_t(1u << (word >> 9 & 7));
      if (op.o_op == O::Btfsc || op.o_op == O::Btfss) {
        if (bool(v & m) == (op.o_op == O::Btfss)) skipNext();
        return;
      }
      write(fa, op.o_op == O::Bcf ? v & ~m : op.o_op == O::Bsf ? v | m : v ^ m);
      return;
    }

    case O::Addlw:
    case O::Sublw:
    case O::Andlw:
    case O::Iorlw:
    case O::Xorlw:
      store(0, false, literalResult(op.o_op, w(), k));
      return;
    case O::Movlw:
      setW(k);
      return;
    case O::Retlw:
      setW(k);
      ret();
      return;
    case O::Movlb:
      write(sfr(R_BSR), k);
      return;
    case O::Daw:
      store(0, false, decimalAdjust(w(), status()));
      return;

    // A table write only fills the holding register at TBLPTR: program
    // memory changes through the device's erase and write sequence, which
    // the simulator does not model, so only the pointer moves.
    case O::Tblrd:
    case O::Tblwt: {
      uint32_t p = reg(R_TBLPTRL) | reg(R_TBLPTRH) << 8 | uint32_t(reg(R_TBLPTRU)) << 16;
      unsigned mode = word & 3;
      if (mode == 3) p++;
      if (op.o_op == O::Tblrd) reg(R_TABLAT) = sim_readProg(s, p & 0x3FFFFF);
      if (mode == 1) p++;
      if (mode == 2) p--;
      p &= 0x3FFFFF;
      reg(R_TBLPTRL) = uint8_t(p);
      reg(R_TBLPTRH) = uint8_t(p >> 8);
      reg(R_TBLPTRU) = uint8_t(p >> 16);
      return;
    }

    case O::Bra:
      branchTo(s.s_pc + 2 * signExtend(word & 0x7FF, 11));
      return;
    case O::Rcall:
      if (push(s.s_pc)) s.s_pc = (s.s_pc + 2 * signExtend(word & 0x7FF, 11)) & 0x1FFFFF;
      return;
    case O::Bcond: {
      static const uint8_t tested[4] = {ST_Z, ST_C, ST_OV, ST_N};
      unsigned cond = word >> 8 & 7;
      bool set = flag(tested[cond >> 1]);
      if (set == !(cond & 1)) {
        s.s_cycles++;
        branchTo(s.s_pc + 2 * signExtend(word & 0xFF, 8));
      }
      return;
    }
    case O::Goto:
      branchTo(uint32_t((wd.w2 & 0xFFF) << 8 | (word & 0xFF)) << 1);
      return;
    case O::Call:
      if (!push(s.s_pc)) return;
      if (word & 0x100) saveShadow(0);
      s.s_pc = uint32_t((wd.w2 & 0xFFF) << 8 | (word & 0xFF)) << 1;
      return;
    case O::Callw:
      if (push(s.s_pc))
        s.s_pc = (uint32_t(reg(R_PCLATU)) << 16 | uint32_t(reg(R_PCLATH)) << 8 | w()) & ~1u;
      return;
    case O::Return:
      ret();
      if (word & 1) restoreShadow(0);
      return;
    case O::Retfie: {
      if (underflows()) return;
      // The enable bit of the level that was interrupted comes back on: GIEH
      // when it is off, otherwise GIEL; with priorities off only GIE.  A
      // device with a vector table knows the level in service and keeps one
      // shadow set per level.
      unsigned level = vectored() ? levelInService() : 0;
      uint8_t &intcon = reg(R_INTCON);
      if (!(reg(R_RCON) & RCON_IPEN) || level == 2)
        intcon |= INTCON_GIEH;
      else if (level == 1)
        intcon |= INTCON_GIEL;
      else
        intcon |= (intcon & INTCON_GIEH) ? INTCON_GIEL : INTCON_GIEH;
      if (level) s.s_data[d.d_statAddr] &= ~(1u << (level == 2 ? d.d_statHighBit : d.d_statLowBit));
      ret();
      if (word & 1) restoreShadow(level);
      if (level) restoreContext(level);
      return;
    }
    case O::Push:
      push(s.s_pc);
      return;
    case O::Pop:
      if (!underflows()) s.s_sp--;
      return;

    case O::Lfsr: {
      unsigned n = word >> 4 & 3;
      if (n == 3) {
        stop(SimStop::BadInstruction);
        return;
      }
      uint32_t v =
          d.d_extData ? (word & 0xFu) << 10 | (wd.w2 & 0x3FF) : (word & 0xFu) << 8 | (wd.w2 & 0xFF);
      setFsr(n, v);
      return;
    }
    case O::Movff: {
      uint8_t v = read(resolve(word & 0xFFF));
      moveTo(moveDest(resolve(wd.w2 & 0xFFF)), v);
      return;
    }
    case O::Movffl: {
      uint32_t src = (word & 0xFu) << 10 | (wd.w2 >> 2 & 0x3FF);
      uint32_t dst = (wd.w2 & 3u) << 12 | (wd.w3 & 0xFFF);
      uint8_t v = read(resolve(src));
      moveTo(moveDest(resolve(dst)), v);
      return;
    }

    case O::Addfsr:
      setFsr(word >> 6 & 3, fsr(word >> 6 & 3) + (word & 0x3F));
      return;
    case O::Subfsr:
      setFsr(word >> 6 & 3, fsr(word >> 6 & 3) - (word & 0x3F));
      return;
    case O::Addulnk:
      setFsr(2, fsr(2) + (word & 0x3F));
      ret();
      return;
    case O::Subulnk:
      setFsr(2, fsr(2) - (word & 0x3F));
      ret();
      return;
    case O::Pushl:
      write(fsr(2), k);
      setFsr(2, fsr(2) - 1);
      return;
    case O::Movsf: {
      uint8_t v = read(fsr(2) + (word & 0x7F));
      moveTo(moveDest(resolve(wd.w2 & 0xFFF)), v);
      return;
    }
    case O::Movss: {
      uint8_t v = read(fsr(2) + (word & 0x7F));
      moveTo(moveDest(fsr(2) + (wd.w2 & 0x7F)), v);
      return;
    }
    case O::Movsfl: {
      uint8_t v = read(fsr(2) + (wd.w2 >> 2 & 0x7F));
      moveTo(moveDest(resolve((wd.w2 & 3u) << 12 | (wd.w3 & 0xFFF))), v);
      return;
    }
  }
}

// Interrupts.  A source requests when its flag and enable bits are set.
// With priorities off (IPEN clear) every source is high priority and needs
// GIE, and a peripheral source PEIE as well; with priorities on a high
// source needs GIEH and a low one GIEH and GIEL.  Entering clears the
// enable of the level, saves W, STATUS and BSR in the shadow registers (a
// device with a vector table also saves FSR0 to FSR2, PROD and PCLATH:U,
// which its retfie restores) and calls the vector: 0x08 (high) or 0x18 (low); on a device with a vector
// table the base IVTBASE and base + 0x10, or, with the table selected, the
// address that the source's table entry holds, shifted left by 2.  The
// entry takes 2 cycles, as a call does.
const SimIrqSource *Core::request(bool &chosenHigh) const {
  const uint8_t intcon = s.s_data[sfr(R_INTCON)];
  const bool priorities = s.s_data[sfr(R_RCON)] & RCON_IPEN;
  const SimIrqSource *chosen = nullptr;
  chosenHigh = false;
  auto bit = [&](uint32_t a, uint8_t b) { return (s.s_data[a & dataMask()] >> b & 1) != 0; };
  for (const SimIrqSource &src : s.s_sources) {
    if (!bit(src.iq_flagAddr, src.iq_flagBit) || !bit(src.iq_enableAddr, src.iq_enableBit))
      continue;
    bool high = !priorities || src.iq_prioAddr == 0 || bit(src.iq_prioAddr, src.iq_prioBit);
    bool open = !priorities
                    ? (intcon & INTCON_GIEH) && (!src.iq_peripheral || (intcon & INTCON_GIEL))
                : high ? (intcon & INTCON_GIEH) != 0
                       : (intcon & INTCON_GIEH) && (intcon & INTCON_GIEL);
    if (!open) continue;
    // A high request wins over a low one; among equals the lower table
    // entry, else the source listed first.
    if (!chosen || (high && !chosenHigh) ||
        (high == chosenHigh && src.iq_irq >= 0 && src.iq_irq < chosen->iq_irq)) {
      chosen = &src;
      chosenHigh = high;
    }
  }
  return chosen;
}

bool Core::takeInterrupt() {
  const bool priorities = reg(R_RCON) & RCON_IPEN;
  bool chosenHigh;
  const SimIrqSource *chosen = request(chosenHigh);
  if (!chosen) return false;

  addr = s.s_pc;
  if (!push(s.s_pc)) return true;
  unsigned level = chosenHigh ? 2 : 1;
  saveShadow(vectored() ? level : 0);
  if (vectored()) saveContext(level);
  uint8_t &ic = reg(R_INTCON);
  ic &= uint8_t(~(chosenHigh || !priorities ? INTCON_GIEH : INTCON_GIEL));
  uint32_t target = chosenHigh ? 0x08 : 0x18;
  if (vectored()) {
    s.s_data[d.d_statAddr] |= 1u << (chosenHigh ? d.d_statHighBit : d.d_statLowBit);
    uint32_t base = ivtBase();
    if (s.s_mvec) {
      if (chosen->iq_irq < 0) {
        stop(SimStop::NoVector);
        return true;
      }
      target = uint32_t(progWord(base + 2 * uint32_t(chosen->iq_irq))) << 2;
    } else {
      target = base + (chosenHigh ? 0 : 0x10);
    }
  }
  if (s.s_trace) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%10llu interrupt %s, %s priority, to 0x%06X\n",
                  static_cast<unsigned long long>(s.s_cycles), chosen->iq_name.c_str(),
                  chosenHigh ? "high" : "low", target & 0x1FFFFF);
    *s.s_trace << buf;
  }
  s.s_pc = target & 0x1FFFFF;
  s.s_cycles += 2;
  return true;
}

// ---------------------------------------------------------------------------
// Fast path
//
// sim_run decodes program memory once into SimInst entries and runs the
// common instructions from them in a tight loop while nothing else can
// happen: no trace, no scheduled request due, no interrupt request open.
// An instruction whose operand is a register with side effects or one that
// decides interrupts, an instruction of another kind and every case that
// could stop the run leave the loop unexecuted; sim_step then runs it with
// the full model.  Both ways give the same state and cycle count.

enum FastKind : uint8_t {
  K_Step,       // run by sim_step
  K_FdaAccess,  // byte-oriented with destination, access-bank operand
  K_FdaBanked,  // byte-oriented with destination, BSR-relative operand
  K_FaAccess,   // byte-oriented without destination
  K_FaBanked,
  K_BitAccess,  // bit-oriented
  K_BitBanked,
  K_Literal,
  K_Nop,
  K_Bra,
  K_Bcond,
  K_Goto,
  K_Call,
  K_Rcall,
  K_Return,
  K_Retlw,
};

bool inRange(Op op, Op first, Op last) { return op >= first && op <= last; }

FastKind fastKind(const Sim &sim, const OpDesc &op, uint16_t word) {
  const bool banked = word & 0x100;
  const bool indexed = !banked && sim.s_xinst && (word & 0xFF) < 0x60;
  if (op.o_form == F::FDA && inRange(op.o_op, O::Addwf, O::Xorwf) && !indexed)
    return banked ? K_FdaBanked : K_FdaAccess;
  if (op.o_form == F::FA && inRange(op.o_op, O::Cpfseq, O::Mulwf) && !indexed)
    return banked ? K_FaBanked : K_FaAccess;
  if (op.o_form == F::FBA && inRange(op.o_op, O::Bcf, O::Btfss) && !indexed)
    return banked ? K_BitBanked : K_BitAccess;
  struct OpKind {
    Op ok_op;
    FastKind ok_kind;
  };
  static const OpKind kinds[] = {
      {O::Addlw, K_Literal}, {O::Andlw, K_Literal}, {O::Iorlw, K_Literal}, {O::Xorlw, K_Literal},
      {O::Sublw, K_Literal}, {O::Mullw, K_Literal}, {O::Movlw, K_Literal}, {O::Nop, K_Nop},
      {O::Bra, K_Bra},       {O::Bcond, K_Bcond},   {O::Goto, K_Goto},     {O::Call, K_Call},
      {O::Rcall, K_Rcall},   {O::Return, K_Return}, {O::Retlw, K_Retlw},
  };
  for (const OpKind &k : kinds)
    if (k.ok_op == op.o_op) return k.ok_kind;
  return K_Step;
}

// The attributes of every data address of the device model: the addresses
// between general-purpose RAM and the SFRs are unimplemented, and the
// registers with side effects or write masks are special.
const std::vector<uint8_t> &attributesOf(const SimDevice &d) {
  static std::map<const SimDevice *, std::vector<uint8_t>> made;
  std::vector<uint8_t> &attr = made[&d];
  if (attr.empty()) {
    attr.assign(d.d_dataSize, 0);
    for (uint32_t a = d.d_ramLast + 1; a < d.d_sfrFirst; a++) attr[a] = DA_Unimplemented;
    static const uint32_t special[] = {
        R_STATUS, R_BSR,    R_FSR0H,  R_FSR1H, R_FSR2H, R_TBLPTRU,
        R_PCL,    R_PCLATU, R_STKPTR, R_TOSL,  R_TOSH,  R_TOSU,
    };
    for (uint32_t off : special) attr[d.d_sfrBank | off] |= DA_Special;
    for (uint32_t indf : {R_INDF0, R_INDF1, R_INDF2})
      for (uint32_t off = indf - 4; off <= indf; off++) attr[d.d_sfrBank | off] |= DA_Special;
  }
  return attr;
}

void prepareCode(Sim &sim) {
  const SimDevice &d = *sim.s_dev;
  // The registers that decide whether an interrupt is taken go through the
  // full model, so that the fast path sees every change of them.
  auto watch = [&](uint32_t a) { sim.s_dataAttr[a & (d.d_dataSize - 1)] |= DA_Watched; };
  for (const SimIrqSource &src : sim.s_sources) {
    watch(src.iq_flagAddr);
    watch(src.iq_enableAddr);
    if (src.iq_prioAddr) watch(src.iq_prioAddr);
  }
  watch(d.d_sfrBank | R_INTCON);
  watch(d.d_sfrBank | R_RCON);
  if (d.d_statAddr) watch(d.d_statAddr);
  sim.s_codeSources = sim.s_sources.size();
  // Three entries beyond the end, so that a skip at the last word finds one.
  const size_t n = sim.s_prog.size() / 2;
  sim.s_code.assign(n + 3, SimInst{K_Step, 0, 1, 0, 0, 0});
  for (size_t i = 0; i < n; i++) {
    SimInst &in = sim.s_code[i];
    in.i_word = uint16_t(sim.s_prog[2 * i] | sim.s_prog[2 * i + 1] << 8);
    const OpDesc *op = decode(sim, in.i_word);
    if (!op) continue;
    in.i_op = uint8_t(op->o_op);
    in.i_words = op->o_words;
    in.i_status = op->o_status;
    if (!enabledNow(*op, sim)) continue;
    in.i_kind = fastKind(sim, *op, in.i_word);
    const uint32_t f = in.i_word & 0xFF;
    in.i_addr = uint16_t(f < d.d_accessSplit ? f : d.d_sfrBank | f);
  }
  sim.s_codeStale = false;
}

void runFast(Sim &sim, uint64_t maxCycles) {
  const SimDevice &d = *sim.s_dev;
  uint8_t *const data = sim.s_data.data();
  // Any attribute takes an access to the full model.
  const uint8_t *const attr = sim.s_dataAttr.data();
  const SimInst *const code = sim.s_code.data();
  uint32_t *const stack = sim.s_stack.data();
  const uint32_t progSize = uint32_t(sim.s_prog.size());
  const uint32_t bsrMask = d.d_bsrMask;
  uint8_t &wreg = data[d.d_sfrBank | R_WREG];
  uint8_t &status = data[d.d_sfrBank | R_STATUS];
  uint8_t &bsr = data[d.d_sfrBank | R_BSR];
  // With interrupts enabled, a request open now is taken by sim_step; one
  // that is not open cannot open while only the fast path runs (it leaves
  // the registers that decide it, and retfie, to the full model).
  if (data[d.d_sfrBank | R_INTCON] & INTCON_GIEH) {
    bool high;
    if (Core(sim).request(high)) return;
  }
  uint64_t limit = maxCycles;
  if (!sim.s_events.empty()) limit = std::min(limit, sim.s_events.front().e_cycle);

  uint32_t pc = sim.s_pc;
  uint64_t cycles = sim.s_cycles;
  auto skip = [&]() {
    unsigned n = code[pc >> 1].i_words;
    pc += 2 * n;
    cycles += n;
  };
  while (cycles < limit && pc < progSize) {
    const SimInst &in = code[pc >> 1];
    const uint16_t word = in.i_word;
    const Op op = Op(in.i_op);
    switch (in.i_kind) {
      case K_FdaAccess:
      case K_FdaBanked: {
        uint32_t a = in.i_kind == K_FdaAccess ? in.i_addr : (bsr & bsrMask) << 8 | (word & 0xFF);
        if (attr[a]) goto leave;
        bool skipNext;
        Alu res = fdaResult(op, data[a], wreg, status & ST_C, skipNext);
        if (word & 0x200)
          data[a] = res.r;
        else
          wreg = res.r;
        status = uint8_t((status & ~in.i_status) | (res.st & in.i_status));
        pc += 2;
        cycles++;
        if (skipNext) skip();
        break;
      }
      case K_FaAccess:
      case K_FaBanked: {
        uint32_t a = in.i_kind == K_FaAccess ? in.i_addr : (bsr & bsrMask) << 8 | (word & 0xFF);
        if (attr[a]) goto leave;
        const uint8_t v = data[a];
        pc += 2;
        cycles++;
        switch (op) {
          case O::Cpfseq:
            if (v == wreg) skip();
            break;
          case O::Cpfsgt:
            if (v > wreg) skip();
            break;
          case O::Cpfslt:
            if (v < wreg) skip();
            break;
          case O::Tstfsz:
            if (v == 0) skip();
            break;
          case O::Setf:
            data[a] = 0xFF;
            break;
          case O::Clrf:
            data[a] = 0;
            status |= ST_Z;
            break;
          case O::Movwf:
            data[a] = wreg;
            break;
          case O::Negf: {
            Alu res = add(0, uint8_t(~v), 1);
            data[a] = res.r;
            status = uint8_t((status & ~ST_ALL) | res.st);
            break;
          }
          default: {  // mulwf
            unsigned p = unsigned(wreg) * v;
            data[d.d_sfrBank | R_PRODL] = uint8_t(p);
            data[d.d_sfrBank | R_PRODH] = uint8_t(p >> 8);
            break;
          }
        }
        break;
      }
      case K_BitAccess:
      case K_BitBanked: {
        uint32_t a = in.i_kind == K_BitAccess ? in.i_addr : (bsr & bsrMask) << 8 | (word & 0xFF);
        if (attr[a]) goto leave;
        const uint8_t m = uint8_t(1u << (word >> 9 & 7));
        pc += 2;
        cycles++;
        switch (op) {
          case O::Bcf:
            data[a] &= uint8_t(~m);
            break;
          case O::Bsf:
            data[a] |= m;
            break;
          case O::Btg:
            data[a] ^= m;
            break;
          case O::Btfsc:
            if (!(data[a] & m)) skip();
            break;
          default:  // btfss
            if (data[a] & m) skip();
            break;
        }
        break;
      }
      case K_Literal: {
        const uint8_t k = uint8_t(word);
        Alu res;
        switch (op) {
          case O::Mullw: {
            unsigned p = unsigned(wreg) * k;
            data[d.d_sfrBank | R_PRODL] = uint8_t(p);
            data[d.d_sfrBank | R_PRODH] = uint8_t(p >> 8);
            res = {wreg, 0};
            break;
          }
          case O::Movlw:
            res = {k, 0};
            break;
          default:
            res = literalResult(op, wreg, k);
            break;
        }
        wreg = res.r;
        status = uint8_t((status & ~in.i_status) | (res.st & in.i_status));
        pc += 2;
        cycles++;
        break;
      }
      case K_Nop:
        pc += 2;
        cycles++;
        break;
      case K_Bra: {
        uint32_t target = (pc + 2 + 2 * signExtend(word & 0x7FF, 11)) & 0x1FFFFF;
        if (target == pc) goto leave;  // an endless loop: sim_step decides
        pc = target;
        cycles += 2;
        break;
      }
      case K_Bcond: {
        static const uint8_t tested[4] = {ST_Z, ST_C, ST_OV, ST_N};
        const unsigned cond = word >> 8 & 7;
        const bool set = status & tested[cond >> 1];
        if (set != !(cond & 1)) {
          pc += 2;
          cycles++;
          break;
        }
        uint32_t target = (pc + 2 + 2 * signExtend(word & 0xFF, 8)) & 0x1FFFFF;
        if (target == pc) goto leave;
        pc = target;
        cycles += 2;
        break;
      }
      case K_Goto: {
        uint32_t target = uint32_t((code[(pc >> 1) + 1].i_word & 0xFFF) << 8 | (word & 0xFF)) << 1;
        if (target == pc) goto leave;
        pc = target;
        cycles += 2;
        break;
      }
      case K_Call:
        if (sim.s_sp >= d.d_stackDepth) goto leave;
        stack[++sim.s_sp] = pc + 4;
        if (word & 0x100) sim.s_shadow[0] = {wreg, status, bsr};
        pc = uint32_t((code[(pc >> 1) + 1].i_word & 0xFFF) << 8 | (word & 0xFF)) << 1;
        cycles += 2;
        break;
      case K_Rcall:
        if (sim.s_sp >= d.d_stackDepth) goto leave;
        stack[++sim.s_sp] = pc + 2;
        pc = (pc + 2 + 2 * signExtend(word & 0x7FF, 11)) & 0x1FFFFF;
        cycles += 2;
        break;
      case K_Return:
      case K_Retlw:
        if (sim.s_sp == 0) goto leave;
        pc = stack[sim.s_sp--];
        if (in.i_kind == K_Retlw) {
          wreg = uint8_t(word);
        } else if (word & 1) {
          wreg = sim.s_shadow[0].sh_w;
          status = sim.s_shadow[0].sh_status;
          bsr = sim.s_shadow[0].sh_bsr;
        }
        cycles += 2;
        break;
      default:
        goto leave;
    }
  }
leave:
  sim.s_pc = pc;
  sim.s_cycles = cycles;
}

// ---------------------------------------------------------------------------
// Disassembly

std::string hex(uint32_t v, int digits) { return sim_hex(v, digits); }

std::string operands(const Sim &sim, const OpDesc &op, uint32_t at, const Words &wd) {
  const uint16_t w = wd.w1;
  auto file = [&]() {
    bool banked = w & 0x100;
    if (!banked && sim.s_xinst && (w & 0xFF) < 0x60) return "[" + hex(w & 0xFF, 2) + "]";
    return hex(w & 0xFF, 2);
  };
  auto access = [&]() -> std::string {
    if (!(w & 0x100) && sim.s_xinst && (w & 0xFF) < 0x60) return "";
    return w & 0x100 ? ", b" : ", a";
  };
  switch (op.o_form) {
    case F::None:
      return "";
    case F::FDA:
      return file() + (w & 0x200 ? ", f" : ", w") + access();
    case F::FA:
      return file() + access();
    case F::FBA:
      return file() + ", " + std::to_string(w >> 9 & 7) + access();
    case F::K8:
      return hex(w & 0xFF, 2);
    case F::K6:
      return hex(w & 0x3F, 2);
    case F::K4:
      return hex(w & 0xF, 1);
    case F::Rel11:
      return hex((at + 2 + 2 * signExtend(w & 0x7FF, 11)) & 0x1FFFFF, 6);
    case F::Rel8:
      return hex((at + 2 + 2 * signExtend(w & 0xFF, 8)) & 0x1FFFFF, 6);
    case F::Fast:
      return w & 1 ? "f" : "";
    case F::Call:
    case F::Goto: {
      std::string t = hex(uint32_t((wd.w2 & 0xFFF) << 8 | (w & 0xFF)) << 1, 6);
      return op.o_form == F::Call && (w & 0x100) ? t + ", f" : t;
    }
    case F::Lfsr: {
      uint32_t v = sim.s_dev->d_extData ? (w & 0xFu) << 10 | (wd.w2 & 0x3FF)
                                        : (w & 0xFu) << 8 | (wd.w2 & 0xFF);
      return std::to_string(w >> 4 & 3) + ", " + hex(v, 3);
    }
    case F::Movff:
      return hex(w & 0xFFF, 3) + ", " + hex(wd.w2 & 0xFFF, 3);
    case F::Movffl:
      return hex((w & 0xFu) << 10 | (wd.w2 >> 2 & 0x3FF), 4) + ", " +
             hex((wd.w2 & 3u) << 12 | (wd.w3 & 0xFFF), 4);
    case F::FsrK:
      return std::to_string(w >> 6 & 3) + ", " + hex(w & 0x3F, 2);
    case F::Movsf:
      return "[" + hex(w & 0x7F, 2) + "], " + hex(wd.w2 & 0xFFF, 3);
    case F::Movss:
      return "[" + hex(w & 0x7F, 2) + "], [" + hex(wd.w2 & 0x7F, 2) + "]";
    case F::Movsfl:
      return "[" + hex(wd.w2 >> 2 & 0x7F, 2) + "], " + hex((wd.w2 & 3u) << 12 | (wd.w3 & 0xFFF), 4);
    case F::Tbl: {
      static const char *modes[4] = {"*", "*+", "*-", "+*"};
      return modes[w & 3];
    }
  }
  return "";
}

Words wordsAt(const Sim &sim, uint32_t at) {
  return {wordAt(sim, at), wordAt(sim, at + 2), wordAt(sim, at + 4)};
}

}  // namespace

// ---------------------------------------------------------------------------
// Interface

bool sim_stoppedNormally(SimStop stop) {
  return stop == SimStop::Sleep || stop == SimStop::SelfLoop || stop == SimStop::ReturnFromTop ||
         stop == SimStop::Restart;
}

void sim_init(Sim &sim, const SimDevice *dev) {
  sim = Sim{};
  sim.s_dev = dev;
  sim.s_prog.assign(dev->d_progSize, 0xFF);
  sim.s_data.assign(dev->d_dataSize, 0);
  sim.s_stack.assign(dev->d_stackDepth + 1, 0);
  sim.s_dataAttr = attributesOf(*dev);
  sim.s_sources = dev->d_sources;
  sim.s_decode = &decoderFor(*dev);
}

void sim_loadWords(Sim &sim, uint32_t addr, const std::vector<uint16_t> &words) {
  for (uint16_t w : words) {
    if (addr + 1 < sim.s_prog.size()) {
      sim.s_prog[addr] = uint8_t(w);
      sim.s_prog[addr + 1] = uint8_t(w >> 8);
      sim.s_codeStale = true;
    }
    addr += 2;
  }
}

uint8_t sim_readProg(const Sim &sim, uint32_t addr) {
  if (addr < sim.s_prog.size()) return sim.s_prog[addr];
  auto it = sim.s_otherMem.find(addr);
  return it == sim.s_otherMem.end() ? 0 : it->second;
}

void sim_reset(Sim &sim) {
  const SimDevice &d = *sim.s_dev;
  std::fill(sim.s_data.begin(), sim.s_data.end(), 0);
  std::fill(sim.s_data.begin(), sim.s_data.begin() + d.d_ramLast + 1, sim.s_ramFill);
  std::fill(sim.s_stack.begin(), sim.s_stack.end(), 0);
  sim.s_pc = 0;
  sim.s_sp = 0;
  sim.s_stkFlags = 0;
  for (SimShadow &sh : sim.s_shadow) sh = {};
  sim.s_cycles = 0;
  sim.s_stop = SimStop::None;
  // Reset values that differ from 0: the priority bits (all high), the
  // external-interrupt edges and port pull-up bits, RCON's TO, PD and RI.
  auto sfr = [&](uint32_t off) -> uint8_t & { return sim.s_data[d.d_sfrBank | off]; };
  sfr(R_INTCON2) = 0xF5;
  sfr(R_INTCON3) = 0xC0;
  sfr(R_IPR1) = 0xFF;
  sfr(R_IPR2) = 0xFF;
  sfr(R_RCON) = 0x1C;
  if (d.d_ivtBaseL) {
    sim.s_data[d.d_ivtBaseL] = uint8_t(d.d_ivtReset);
    sim.s_data[d.d_ivtBaseL + 1] = uint8_t(d.d_ivtReset >> 8);
    sim.s_data[d.d_ivtBaseL + 2] = uint8_t(d.d_ivtReset >> 16);
  }
  // The configuration bits come from the HEX image.  An image that leaves
  // the XINST byte unprogrammed runs in standard mode (what the compiler
  // generates unless told otherwise), one that leaves MVECEN unprogrammed
  // uses the vector table (the erased value of the bit).
  auto cfgBit = [&](uint32_t a, uint8_t b) -> std::optional<bool> {
    auto it = sim.s_otherMem.find(a);
    if (it == sim.s_otherMem.end()) return std::nullopt;
    return (it->second >> b & 1) != 0;
  };
  sim.s_xinst =
      d.d_xinstAddr && sim.s_xinstSet.value_or(cfgBit(d.d_xinstAddr, d.d_xinstBit).value_or(false));
  sim.s_mvec =
      d.d_ivtBaseL && sim.s_mvecSet.value_or(cfgBit(d.d_mvecenAddr, d.d_mvecenBit).value_or(true));
  sim.s_codeStale = true;
}

SimStop sim_step(Sim &sim) {
  Core core(sim);
  sim.s_stop = SimStop::None;
  while (!sim.s_events.empty() && sim.s_events.front().e_cycle <= sim.s_cycles) {
    const SimEvent &e = sim.s_events.front();
    sim.s_data[e.e_addr & core.dataMask()] |= uint8_t(1u << e.e_bit);
    sim.s_events.erase(sim.s_events.begin());
  }
  if (core.takeInterrupt()) return sim.s_stop;

  core.addr = sim.s_pc;
  if (sim.s_pc + 1 >= sim.s_prog.size()) {
    core.stop(SimStop::PcOutOfRange);
    return sim.s_stop;
  }
  Words wd = wordsAt(sim, sim.s_pc);
  const OpDesc *op = decode(sim, wd.w1);
  if (!op) {
    core.stop(SimStop::BadInstruction);
    return sim.s_stop;
  }
  if (!enabledNow(*op, sim)) {
    core.stop(SimStop::NeedsExtended);
    return sim.s_stop;
  }
  uint64_t before = sim.s_cycles;
  std::string text;
  if (sim.s_trace) text = sim_disassemble(sim, core.addr);
  sim.s_pc += 2 * op->o_words;
  sim.s_cycles += op->o_cycles;
  core.execute(*op, wd);
  if (core.pcWritten) sim.s_cycles++;
  // An instruction that faults has not run: the PC stays on it, and its
  // cycles are not counted.
  if (sim.s_stop != SimStop::None && !sim_stoppedNormally(sim.s_stop) &&
      sim.s_stop != SimStop::ResetInstr) {
    sim.s_cycles = before;
    sim.s_pc = core.addr;
  }
  if (sim.s_trace) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%10llu %06X %04X  %-28s W=%02X STATUS=%02X\n",
                  static_cast<unsigned long long>(before), core.addr, wd.w1, text.c_str(), core.w(),
                  core.status());
    *sim.s_trace << buf;
  }
  return sim.s_stop;
}

SimStop sim_run(Sim &sim, uint64_t maxCycles) {
  if (sim.s_codeStale || sim.s_codeSources != sim.s_sources.size()) prepareCode(sim);
  while (sim.s_cycles < maxCycles) {
    if (!sim.s_trace) {
      runFast(sim, maxCycles);
      if (sim.s_cycles >= maxCycles) break;
    }
    SimStop stop = sim_step(sim);
    if (stop != SimStop::None) return stop;
  }
  sim.s_stop = SimStop::Timeout;
  sim.s_stopPc = sim.s_pc;
  sim.s_stopWord = wordAt(sim, sim.s_pc);
  return sim.s_stop;
}

std::string sim_stopText(const Sim &sim) {
  const OpDesc *op = decode(sim, sim.s_stopWord);
  SimStopFacts f;
  f.sf_stop = sim.s_stop;
  f.sf_at = hex(sim.s_stopPc, 6);
  f.sf_name = op ? op->o_name : "?";
  f.sf_word = hex(sim.s_stopWord, 4);
  f.sf_data = hex(sim.s_stopAddr, 3);
  f.sf_pushed = hex(sim.s_stopAddr, 6);
  f.sf_depth = sim.s_dev->d_stackDepth;
  f.sf_reg = "?";
  for (unsigned i = 0; i < sim_coreNameCount; i++)
    if ((sim.s_dev->d_sfrBank | sim_coreNames[i].cn_offset) == sim.s_stopAddr) {
      f.sf_reg = sim_coreNames[i].cn_name;
      break;
    }
  return sim_describeStop(f);
}

uint8_t sim_readData(const Sim &sim, uint32_t addr) {
  Core core(const_cast<Sim &>(sim));
  return core.read(addr, false);
}

void sim_writeData(Sim &sim, uint32_t addr, uint8_t value) {
  Core core(sim);
  core.write(addr, value, false);
}

std::optional<uint32_t> sim_regAddress(const Sim &sim, const std::string &name) {
  for (unsigned i = 0; i < sim_coreNameCount; i++)
    if (strcasecmp(sim_coreNames[i].cn_name, name.c_str()) == 0)
      return sim.s_dev->d_sfrBank | sim_coreNames[i].cn_offset;
  for (const SimReg &r : sim.s_dev->d_regs)
    if (strcasecmp(r.rg_name, name.c_str()) == 0) return r.rg_addr;
  return sim_chipReg(sim.s_chipRegs, name, sim.s_dev->d_dataSize);
}

void sim_raiseAt(Sim &sim, uint64_t cycle, uint32_t addr, unsigned bit) {
  sim_schedule(sim.s_events, {cycle, addr, uint8_t(bit & 7)});
}

std::string sim_disassemble(const Sim &sim, uint32_t addr) {
  Words wd = wordsAt(sim, addr);
  const OpDesc *op = decode(sim, wd.w1);
  if (!op) return "(invalid " + hex(wd.w1, 4) + ")";
  std::string ops = operands(sim, *op, addr, wd);
  if (op->o_form == F::Tbl) return op->o_name + ops;
  return ops.empty() ? op->o_name : std::string(op->o_name) + " " + ops;
}
