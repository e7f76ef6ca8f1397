// The instruction encodings: every instruction form of the baseline,
// mid-range and enhanced mid-range cores, and the page and bank selections
// by device.  The expected words are worked out by hand from the
// instruction formats (opcode bits, d = the bit above the file field for
// the destination f, the bit number above the file field, literals in the
// low bits, page bits in PCLATH or STATUS, bank bits in STATUS, FSR or the
// BSR), not taken from the assembler's tables.  Every line is assembled at
// address 0 of an absolute code psect, so that its targets are numbers.
#include <cctype>
#include <map>
#include <sstream>

#include "harness.h"
#include "midsim.h"

namespace {

struct Case {
  const char *chip;
  const char *line;
  std::vector<uint16_t> words;
};

const Case kRows[] = {
    // The mid-range core: 14-bit words, 7-bit file field, d at bit 7.
    {"16F84A", "addwf 0x25,f", {0x07A5}},
    {"16F84A", "addwf 0x25,w", {0x0725}},
    {"16F84A", "andwf 0x25,f", {0x05A5}},
    {"16F84A", "iorwf 0x25,w", {0x0425}},
    {"16F84A", "xorwf 0x25,f", {0x06A5}},
    {"16F84A", "comf 0x25,f", {0x09A5}},
    {"16F84A", "decf 0x25,0", {0x0325}},
    {"16F84A", "decfsz 0x25,1", {0x0BA5}},
    {"16F84A", "incf 0x25", {0x0AA5}},
    {"16F84A", "incfsz 0x25,w", {0x0F25}},
    {"16F84A", "movf 0x25,w", {0x0825}},
    {"16F84A", "rlf 0x25,f", {0x0DA5}},
    {"16F84A", "rlcf 0x25,f", {0x0DA5}},
    {"16F84A", "rrf 0x25,w", {0x0C25}},
    {"16F84A", "rrcf 0x25,w", {0x0C25}},
    {"16F84A", "subwf 0x25,f", {0x02A5}},
    {"16F84A", "swapf 0x25,w", {0x0E25}},
    {"16F84A", "clrf 0x25", {0x01A5}},
    {"16F84A", "movwf 0x25", {0x00A5}},
    {"16F84A", "movwf 0x25,w", {0x0825}},
    {"16F84A", "clrw", {0x0103}},
    {"16F84A", "clrwdt", {0x0064}},
    {"16F84A", "nop", {0x0000}},
    {"16F84A", "sleep", {0x0063}},
    {"16F84A", "retfie", {0x0009}},
    {"16F84A", "return", {0x0008}},
    {"16F84A", "trap", {0x0003}},
    {"16F84A", "bcf 0x25,3", {0x11A5}},
    {"16F84A", "bsf 0x25,3", {0x15A5}},
    {"16F84A", "btfsc 0x25,7", {0x1BA5}},
    {"16F84A", "btfss 0x25,0", {0x1C25}},
    {"16F84A", "addlw 0x12", {0x3E12}},
    {"16F84A", "sublw 0x12", {0x3C12}},
    {"16F84A", "andlw 0x12", {0x3912}},
    {"16F84A", "iorlw 0x12", {0x3812}},
    {"16F84A", "movlw 0x12", {0x3012}},
    {"16F84A", "xorlw 0x12", {0x3A12}},
    {"16F84A", "retlw 0x12", {0x3412}},
    {"16F84A", "setcnt 5", {0x0145}},
    {"16F84A", "call 0x123", {0x2123}},
    {"16F84A", "goto 0x123", {0x2923}},
    {"16F84A", "ljmp 0x123", {0x2923}},
    // One page: fcall and pagesel select nothing; nop2 is a goto to the
    // next word; two banks: STATUS bit 5.
    {"16F84A", "fcall 0x100", {0x2100}},
    {"16F84A", "pagesel 0x100\n nop", {0x0000}},
    {"16F84A", "nop2", {0x2801}},
    {"16F84A", "banksel 0x85", {0x1683}},
    {"16F84A", "banksel 0x05", {0x1283}},
    // Four pages: PCLATH bits 4 and 3 (bsf PCLATH,n = 0x1400 | n << 7 | 0x0A);
    // four banks: STATUS bits 6 and 5.
    {"16F2A08", "pagesel 0x1800", {0x160A, 0x158A}},
    {"16F2A08", "pagesel 0x0800", {0x120A, 0x158A}},
    {"16F2A08", "ljmp 0x0900", {0x120A, 0x158A, 0x2900}},
    {"16F2A08", "fcall 0x1800", {0x160A, 0x158A, 0x2000, 0x120A, 0x118A}},
    {"16F2A08", "banksel 0x1A0", {0x1703, 0x1683}},
    {"16F2A08", "banksel 0x120", {0x1703, 0x1283}},
    {"16F2A08", "banksel 0x20", {0x1303, 0x1283}},
    // The enhanced mid-range core.
    {"16F1E20", "addwfc 0x25,f", {0x3DA5}},
    {"16F1E20", "subwfb 0x25,w", {0x3B25}},
    {"16F1E20", "asrf 0x25,f", {0x37A5}},
    {"16F1E20", "lslf 0x25,w", {0x3525}},
    {"16F1E20", "lsrf 0x25,f", {0x36A5}},
    {"16F1E20", "movlp 0x12", {0x3192}},
    {"16F1E20", "movlb 5", {0x0025}},
    {"16F1E20", "bra 3", {0x3203}},
    {"16F1E20", "bra -1", {0x33FF}},
    {"16F1E20", "bra next\n nop\nnext:", {0x3201, 0x0000}},
    {"16F1E20", "brw", {0x000B}},
    {"16F1E20", "callw", {0x000A}},
    {"16F1E20", "reset", {0x0001}},
    {"16F1E20", "nop2", {0x3200}},
    {"16F1E20", "addfsr fsr0,5", {0x3105}},
    {"16F1E20", "addfsr fsr1,-5", {0x317B}},
    {"16F1E20", "addfsr 1,31", {0x315F}},
    {"16F1E20", "moviw ++fsr0", {0x0010}},
    {"16F1E20", "moviw --fsr0", {0x0011}},
    {"16F1E20", "moviw fsr0++", {0x0012}},
    {"16F1E20", "moviw fsr0--", {0x0013}},
    {"16F1E20", "moviw ++fsr1", {0x0014}},
    {"16F1E20", "movwi ++fsr0", {0x0018}},
    {"16F1E20", "movwi fsr1--", {0x001F}},
    {"16F1E20", "moviw 5[fsr0]", {0x3F05}},
    {"16F1E20", "moviw -1[fsr1]", {0x3F7F}},
    {"16F1E20", "movwi [5]fsr0", {0x3F85}},
    {"16F1E20", "movwi -1[fsr1]", {0x3FFF}},
    {"16F1E20", "movi_op 0,1,3", {0x0017}},
    {"16F1E20", "movi_off 1,1,-2", {0x3FFE}},
    {"16F1E20", "proba_ret", {0x0004}},
    {"16F1E20", "proba_push", {0x0005}},
    {"16F1E20", "proba_pop", {0x0006}},
    {"16F1E20", "proba_irq 1", {0x0003}},
    {"16F1E20", "setcnt 5", {0x0145}},
    {"16F1E20", "banksel 0x1A0", {0x0023}},
    {"16F1E20", "banksel 0xF80", {0x003F}},
    {"16F1E20", "fcall 0x123", {0x3181, 0x2123, 0x3180}},
    // The baseline core: 12-bit words, 5-bit file field, d at bit 5.
    {"12F1B10", "addwf 0x15,f", {0x1F5}},
    {"12F1B10", "andwf 0x15,w", {0x155}},
    {"12F1B10", "iorwf 0x15,f", {0x135}},
    {"12F1B10", "xorwf 0x15,w", {0x195}},
    {"12F1B10", "comf 0x15,w", {0x255}},
    {"12F1B10", "decf 0x15,w", {0x0D5}},
    {"12F1B10", "decfsz 0x15,f", {0x2F5}},
    {"12F1B10", "incf 0x15,f", {0x2B5}},
    {"12F1B10", "incfsz 0x15,w", {0x3D5}},
    {"12F1B10", "movf 0x15,w", {0x215}},
    {"12F1B10", "rlf 0x15,w", {0x355}},
    {"12F1B10", "rrf 0x15,f", {0x335}},
    {"12F1B10", "subwf 0x15,f", {0x0B5}},
    {"12F1B10", "swapf 0x15,f", {0x3B5}},
    {"12F1B10", "clrf 0x15", {0x075}},
    {"12F1B10", "movwf 0x15", {0x035}},
    {"12F1B10", "tris 6", {0x006}},
    {"12F1B10", "clrw", {0x040}},
    {"12F1B10", "clrwdt", {0x004}},
    {"12F1B10", "nop", {0x000}},
    {"12F1B10", "option", {0x002}},
    {"12F1B10", "sleep", {0x003}},
    {"12F1B10", "bcf 0x15,2", {0x455}},
    {"12F1B10", "bsf 0x15,2", {0x555}},
    {"12F1B10", "btfsc 0x15,7", {0x6F5}},
    {"12F1B10", "btfss 0x15,0", {0x715}},
    {"12F1B10", "andlw 0x12", {0xE12}},
    {"12F1B10", "iorlw 0x12", {0xD12}},
    {"12F1B10", "movlw 0x12", {0xC12}},
    {"12F1B10", "xorlw 0x12", {0xF12}},
    {"12F1B10", "retlw 0x12", {0x812}},
    // A number is in no psect: its page is selected (bcf STATUS,5 = 0x4A3).
    {"12F1B10", "goto 0x123", {0x4A3, 0xB23}},
    {"12F1B10", "call 0x23", {0x923}},
    {"12F1B10", "nop2", {0xA01}},
    // Two pages: STATUS bit 5 (bsf STATUS,5 = 0x5A3); two banks: FSR bit 5.
    {"12F1B10", "pagesel 0x200", {0x5A3}},
    {"12F1B10", "ljmp 0x210", {0x5A3, 0xA10}},
    {"12F1B10", "fcall 0x223", {0x5A3, 0x923, 0x4A3}},
    {"12F1B10", "banksel 0x30", {0x5A4}},
    {"12F1B10", "banksel 0x10", {0x4A4}},
    // One page and one bank: no selection at all.
    {"10F1B02", "pagesel 0x20\n nop", {0x000}},
    {"10F1B02", "banksel 0x10\n nop", {0x000}},
    {"10F1B02", "fcall 0x23", {0x923}},
    {"10F1B02", "goto 0x45", {0xA45}},
};

class Encode : public AskorTest {};

TEST_F(Encode, EveryInstructionForm) {
  for (const Case &c : kRows) {
    std::string source =
        std::string("\tpsect\ttext,abs,ovrld,class=CODE,delta=2\n\torg 0\n\t") + c.line + "\n";
    AskorOptions o;
    o.chip = c.chip;
    AsmResult r = assemble(source, o);
    EXPECT_EQ(0, r.status) << c.chip << ": " << c.line;
    EXPECT_TRUE(r.messages.empty()) << c.chip << ": " << c.line << ": " << r.messages.front();
    EXPECT_EQ(c.words, r.allWords("text")) << c.chip << ": " << c.line;
    EXPECT_TRUE(r.relocs["text"].empty()) << c.chip << ": " << c.line;
  }
}

// The mnemonic a one-word row is decoded as by the test simulator, which
// was written from the instruction formats without the assembler's tables:
// the row's own, or the instruction it stands for.
std::string decodedAs(const Case &c) {
  std::istringstream in(c.line);
  std::string m;
  in >> m;
  static const std::map<std::string, std::string> kStandsFor = {
      {"rlcf", "rlf"}, {"rrcf", "rrf"}, {"ljmp", "goto"}, {"fcall", "call"}};
  if (auto it = kStandsFor.find(m); it != kStandsFor.end()) return it->second;
  if (m == "movwf" && std::string(c.line).find(",w") != std::string::npos) return "movf";
  if (m == "nop2") return std::string(c.chip) == "16F1E20" ? "bra" : "goto";
  // movi_op and movi_off are the words of moviw (to W, b = 0) and movwi.
  if (m == "movi_op" || m == "movi_off") {
    std::string b;
    in >> b;
    return b[0] == '0' ? "moviw" : "movwi";
  }
  // The debugger's interrupt word with the bit 1 is the word of trap.
  if (m == "proba_irq") return "trap";
  return m;
}

TEST_F(Encode, TheSimulatorDecodesEveryOneWordForm) {
  for (const Case &c : kRows) {
    std::string m = decodedAs(c);
    if (c.words.size() != 1 || m == "pagesel" || m == "banksel") continue;
    MidSim sim;
    mid_init(sim, mid_findDevice(c.chip));
    sim.m_prog[0] = c.words[0];
    std::string text = mid_disassemble(sim, 0);
    std::string name = text.substr(0, text.find(' '));
    for (char &ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(m, name) << c.chip << ": " << c.line << " decodes as " << text;
  }
}

}  // namespace
