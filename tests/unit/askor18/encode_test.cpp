// The instruction encodings: at least one instruction of every row of the
// KOR18 instruction table, and the forms that depend on the device, the
// options and the operands.  The expected words are worked out by hand from
// the instruction formats (opcode word, d = 0x200 for the destination f,
// a = 0x100 for a banked operand, the bit number at bit 9, branch offsets in
// words from the next word), not taken from the assembler's tables.
#include "harness.h"

namespace {

struct Case {
  const char *line;
  std::vector<uint16_t> words;
  const char *chip = "18F2A64";
  bool xinst = false;
};

// 18F4X128 has 14-bit data addresses; the extended instructions need --xinst.
constexpr const char *X = "18F4X128";

const Case kRows[] = {
    // Byte-oriented file-register operations: opcode | d | a | f.
    {"addwf 0x25,f,b", {0x2725}},
    {"addwfc 0x25,w,c", {0x2025}},
    {"andwf 0x25,f,c", {0x1625}},
    {"iorwf 0x25,w,b", {0x1125}},
    {"xorwf 0x25,f,b", {0x1B25}},
    {"comf 0x25,w,c", {0x1C25}},
    {"decf 0x25,f,c", {0x0625}},
    {"decfsz 0x25,f,b", {0x2F25}},
    {"dcfsnz 0x25,w,c", {0x4C25}},
    {"incf 0x25,f,b", {0x2B25}},
    {"incfsz 0x25,w,b", {0x3D25}},
    {"infsnz 0x25,f,c", {0x4A25}},
    {"movf 0x25,w,c", {0x5025}},
    {"rlcf 0x25,f,b", {0x3725}},
    {"rlncf 0x25,w,c", {0x4425}},
    {"rrcf 0x25,f,c", {0x3225}},
    {"rrncf 0x25,w,b", {0x4125}},
    {"subwf 0x25,f,b", {0x5F25}},
    {"subwfb 0x25,w,c", {0x5825}},
    {"subfwb 0x25,f,c", {0x5625}},
    {"swapf 0x25,w,b", {0x3925}},
    // Moves between two 12-bit addresses; movffl: s<13:10>, s<9:0> d<13:12>, d<11:0>.
    {"movff 0x123,0x456", {0xC123, 0xF456}},
    {"movffl 0x1234,0x2345", {0x0064, 0xF8D2, 0xF345}, X},
    // Conditional branches at 0 to $+8: (8 - 2) / 2 = 3 words.
    {"bc $+8", {0xE203}},
    {"bmi $+8", {0xE603}},
    {"bnc $+8", {0xE303}},
    {"bn $-4", {0xE6FD}},  // (-4 - 2) / 2 = -3
    {"bnn $+8", {0xE703}},
    {"bnv $+8", {0xE503}},
    {"bnov $+8", {0xE503}},
    {"bnz $+8", {0xE103}},
    {"bz $+2", {0xE000}},
    {"bov $+8", {0xE403}},
    // 11-bit word offsets.
    {"bra $+0x100", {0xD07F}},  // (0x100 - 2) / 2
    {"rcall $-2", {0xDFFE}},    // (-2 - 2) / 2 = -2
    // opcode | a | f.
    {"clrf 0x25,b", {0x6B25}},
    {"setf 0x25,c", {0x6825}},
    {"negf 0x25,b", {0x6D25}},
    {"movwf 0x25,b", {0x6F25}},
    {"cpfseq 0x25,c", {0x6225}},
    {"cpfsgt 0x25,b", {0x6525}},
    {"cpfslt 0x25,c", {0x6025}},
    {"tstfsz 0x25,b", {0x6725}},
    {"mulwf 0x25,c", {0x0225}},
    // Table reads and writes: the mode in the low two bits.
    {"tblrd *", {0x0008}},
    {"tblwt *+", {0x000D}},
    {"tblwtpostinc", {0x000D}},
    {"tblwtpostdec", {0x000E}},
    {"tblwtpreinc", {0x000F}},
    {"tblrdpostdec", {0x000A}},
    {"tblrdpostinc", {0x0009}},
    {"tblrdpreinc", {0x000B}},
    // Words without operands; clrw is a clrf of WREG (0xFE8: access 0xE8).
    {"daw", {0x0007}},
    {"clrw", {0x6AE8}},
    {"clrwdt", {0x0004}},
    {"halt", {0x0001}},
    {"nop", {0xF000}},
    {"nop2", {0xD000}},  // a branch to the next word
    {"sleep", {0x0003}},
    {"reset", {0x00FF}},
    {"trap", {0x00E0}},
    {"tret", {0x00E1}},
    {"dboff", {0x0070}},
    {"dbout", {0x0071}},
    {"extexit", {0x0072}},
    {"dbin", {0x0073}},
    {"push", {0x0005}},
    {"pop", {0x0006}},
    {"retfie 1", {0x0011}},
    {"return", {0x0012}},
    // Bit operations: opcode | bit << 9 | a | f.
    {"bcf 0x25,3,b", {0x9725}},
    {"bsf 0x25,7,c", {0x8E25}},
    {"btfsc 0x25,0,b", {0xB125}},
    {"btfss 0x25,5,c", {0xAA25}},
    {"btg 0x25,1,b", {0x7325}},
    // Literals.
    {"addlw 0x12", {0x0F12}},
    {"sublw 0x12", {0x0812}},
    {"andlw 0x12", {0x0B12}},
    {"iorlw 0x12", {0x0912}},
    {"mullw 0x12", {0x0D12}},
    {"movlw 0x12", {0x0E12}},
    {"xorlw 0x12", {0x0A12}},
    {"setcnt 0x2A", {0x016A}},
    {"retlw 0x12", {0x0C12}},
    // Two-word calls and jumps: target >> 1 in 20 bits, the low 8 first.
    {"call 0x1234", {0xEC1A, 0xF009}},
    {"fcall 0x1234,1", {0xED1A, 0xF009}},  // the fast flag at 0x100
    {"callw", {0x0014}, X},
    // lfsr: FSR number and k<11:8>, then k<7:0>.
    {"lfsr 1,0x123", {0xEE11, 0xF023}},
    {"addfsr 1,0x20", {0xE860}, X},
    {"subfsr 2,5", {0xE985}, X},
    {"goto 0x1234", {0xEF1A, 0xF009}},
    {"ljmp 0x2468", {0xEF34, 0xF012}},
    {"movlb 5", {0x0105}},
    // Extended instructions.
    {"addulnk 0x11", {0xE8D1}, "18F2A64", true},
    {"movsf [0x10],0x123", {0xEB10, 0xF123}, "18F2A64", true},
    {"movsfl [0x10],0x1234", {0x0002, 0xF041, 0xF234}, X, true},
    {"movss [0x10],[0x20]", {0xEB90, 0xF020}, "18F2A64", true},
    {"pushl 0x55", {0xEA55}, "18F2A64", true},
    {"subulnk 0x11", {0xE9D1}, "18F2A64", true},
};

// Forms that differ by device, option or operand.
const Case kForms[] = {
    // 14-bit data addresses: lfsr k<13:10>, then k<9:0>; movlb of 6 bits;
    // movff of an address above 0xFFF becomes movffl.
    {"lfsr 2,0x3A0", {0xEE20, 0xF3A0}, X},
    {"lfsr 0,0x3F60", {0xEE0F, 0xF360}, X},
    {"movlb 0x21", {0x0121}, X},
    {"movff 0x123,0x456", {0xC123, 0xF456}, X},
    {"movff 0x1234,0x456", {0x0064, 0xF8D0, 0xF456}, X},
    // movffl keeps its three words for addresses movff reaches.
    {"movffl 0x123,0x456", {0x0060, 0xF48C, 0xF456}, X},
    // banksel: movlb of the address's high byte.
    {"banksel 0x345", {0x0103}},
    {"banksel 0x2345", {0x0123}, X},
    // The indexed-literal forms: access, the offset as the file operand.
    {"addwf [0x10],w", {0x2410}, "18F2A64", true},
    {"bsf [0x10],3", {0x8610}, "18F2A64", true},
    {"movwf [0x5F]", {0x6E5F}, "18F2A64", true},
    // movwf with w is movf; an access-bank SFR needs no access word.
    {"movwf 0x25,w", {0x5125}},
    {"movwf 0xFE8", {0x6EE8}},
    {"clrw", {0x6AE8}, X},
    {"trap", {0x00C0}, X},
    {"retfie", {0x0010}},
    {"return f", {0x0013}},
    {"call 0x1234,f", {0xED1A, 0xF009}},
    {"db 1,0x80,-1", {0x8001, 0xEEFF}},
    {"dw 0x1234,-2", {0x1234, 0xFFFE}},
    {"ddw 0x12345678", {0x5678, 0x1234}},
};

std::string hex(const std::vector<uint16_t> &words) {
  std::string s;
  char buf[8];
  for (uint16_t w : words) {
    snprintf(buf, sizeof buf, "%s%04X", s.empty() ? "" : " ", w);
    s += buf;
  }
  return s;
}

class Encodings : public Askor18Test {
 protected:
  void check(const Case &c) {
    AsmOptions o;
    o.chip = c.chip;
    o.extendedSet = c.xinst;
    AsmResult r =
        assemble(std::string("\tpsect\ttext,class=CODE,delta=1,reloc=2\n\t") + c.line + "\n", o);
    EXPECT_EQ(0, r.status) << c.line;
    for (const std::string &m : r.messages) ADD_FAILURE() << c.line << ": " << m;
    EXPECT_EQ(hex(c.words), hex(r.words("text", 0, c.words.size()))) << c.line;
    EXPECT_TRUE(r.relocs["text"].empty()) << c.line;
  }
};

TEST_F(Encodings, EveryRowOfTheInstructionTable) {
  for (const Case &c : kRows) check(c);
}

TEST_F(Encodings, FormsByDeviceOptionAndOperand) {
  for (const Case &c : kForms) check(c);
}

TEST_F(Encodings, NopWithoutTransformationsAndTheNopPairOfTheErrata) {
  AsmOptions o;
  o.noTransform = true;
  AsmResult r = assemble("\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tnop\n", o);
  EXPECT_EQ("0000", hex(r.words("text", 0, 1)));
  o = {};
  o.errata = 0x20000;
  r = assemble("\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tnop2\n\treturn\n", o);
  EXPECT_EQ("F000 F000 0012", hex(r.words("text", 0, 3)));
}

// Operands outside their fields.
TEST_F(Encodings, OperandsOutsideTheirFields) {
  const struct {
    const char *line;
    const char *message;
    const char *words;
    bool xinst;
  } cases[] = {
      {"movlw 0x1FF", "(1352) truncation of operand value (0x1ff) to 8 bits", "0EFF", false},
      {"setcnt 0x7F", "(1352) truncation of operand value (0x7f) to 6 bits", "017F", false},
      {"movlb 0x15", "(1352) truncation of operand value (0x15) to 4 bits", "0105", false},
      {"bsf 0x25,8,b", "(842) bad bit number", "8125", false},
      {"lfsr 4,0x10", "(1225) LFSR instruction argument must be 0-3", "EE00 F010", false},
      {"addulnk 64", "(1339) operand must be a 6-bit wide unsigned value", "E8C0", true},
      {"pushl 256", "(1339) operand must be a 8-bit wide unsigned value", "EA00", true},
      {"movss [0x80],[1]", "(1339) operand must be a 7-bit wide unsigned value", "EB80 F001", true},
      {"addwf [0x60],f", "(2065) offset out of range", "2660", true},
      {"bra $+2050", "(1223) relative branch/call offset out of range", "D400", false},
      {"bra 0x10", "(1223) relative branch/call offset out of range", "D000", false},
      {"addwf [1],f", "(2064) KOR18 extended instruction cannot be used", "2601", false},
  };
  for (const auto &c : cases) {
    AsmOptions o;
    o.extendedSet = c.xinst;
    AsmResult r =
        assemble(std::string("\tpsect\ttext,class=CODE,delta=1,reloc=2\n\t") + c.line + "\n", o);
    EXPECT_TRUE(r.said(c.message)) << c.line << ": " << (r.messages.empty() ? "" : r.messages[0]);
    size_t n = (strlen(c.words) + 1) / 5;
    EXPECT_EQ(c.words, hex(r.words("text", 0, n))) << c.line;
  }
}

}  // namespace
