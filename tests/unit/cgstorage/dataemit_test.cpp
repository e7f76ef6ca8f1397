// The KOR18 data directives and the start-up loops: the forms of the clear
// loops by bank and size, the copy loops by size and stack model, the
// reservation of bytes in RAM and ROM psects, and absolute objects by
// equates and DABS reservations.
#include <cstdio>
#include <regex>
#include <string>

#include "model_test.h"

#include "cg_emit.h"
#include "cg_globals.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

// Each test has the emitter write assembler text into a temporary file and then compares that text
// with what the target needs. The fixture points the shared cg_emit.out at the file, and taken()
// hands back what was written since the previous call, so one test can check several emissions in
// turn. Tests of start-up code pass the text through afterCinit() first to drop the psect header.
// The emitter must have its output set before a mach_ call and released before the file is closed.
class DataEmit : public ModelTest {
 protected:
  const char *device() const override { return "18F4X128"; }
  void SetUp() override {
    ModelTest::SetUp();
    out_ = tmpfile();
    cg_emit.out = out_;
  }
  void TearDown() override {
    // The shared pointer is cleared before the file is closed, so cg_emit never refers to a closed
    // stream.
    cg_emit.out = nullptr;
    if (out_ != nullptr) fclose(out_);
  }
  // What was written since the last call.
  std::string taken() {
    // Ends a line still being written, so the text read back is made of complete lines.
    cg_endLine();
    return cgtest_takeOutput(out_);
  }
  // The lines of the text after its first "psect cinit" directive.
  static std::string afterCinit(const std::string &text) {
    // The label is looked for first because it follows the directive: cutting there drops both.
    // The offsets are the lengths of the searched strings, 10 for the label line and 12 for the
    // directive line. Text with neither is returned whole.
    size_t at = text.find("__pcinit:\n");
    if (at != std::string::npos) return text.substr(at + 10);
    at = text.find("psect\tcinit\n");
    return at == std::string::npos ? text : text.substr(at + 12);
  }
  FILE *out_ = nullptr;
};

TEST_F(DataEmit, ClearLoopsByBankAndSize) {
  struct Case {
    const char *what;
    // 0 and up names a bank, -1 the access bank, and -2 an object that no single bank selection
    // covers.
    int32_t bank;
    uint32_t size;
    bool bit;
    const char *expected;  // a regular expression for the loop's lines
  };
  // Three bytes in one bank are cleared one by one from the last down, with movlb and ",b" for a
  // numbered bank and ",c" for the access bank. Across banks the same 3 bytes need the loop, since
  // FSR0 carries a full address. A count of 254 still goes into WREG, while 255 already moves to
  // FSR1, whose low and high bytes are both tested. The \1 in a pattern makes the branch go back
  // to the label matched before it, whatever its number.
  const Case cases[] = {
      {"3 bytes in bank 2", 2, 3, false,
       "movlb\t2\nclrf\t\\(__pbssB\\+2\\)&0ffh,b\nclrf\t\\(__pbssB\\+1\\)&0ffh,b\n"
       "clrf\t\\(__pbssB\\+0\\)&0ffh,b\n"},
      {"3 bytes in the access bank", -1, 3, false,
       "clrf\t\\(__pbssB\\+2\\)&0ffh,c\nclrf\t\\(__pbssB\\+1\\)&0ffh,c\n"
       "clrf\t\\(__pbssB\\+0\\)&0ffh,c\n"},
      {"bits in the access bank", -1, 1, true, "clrf\t\\(__pbssB/8\\+0\\)&0ffh,c\n"},
      {"7 bytes: the 8-bit loop", -1, 7, false,
       "lfsr\t0,__pbssB\nmovlw\t7\n(clear_[0-9]+):\nclrf\tpostinc0,c\ndecf\twreg\nbnz\t\\1\n"},
      {"254 bytes: the 8-bit loop", 3, 254, false,
       "lfsr\t0,__pbssB\nmovlw\t254\n(clear_[0-9]+):\nclrf\tpostinc0,c\ndecf\twreg\nbnz\t\\1\n"},
      {"255 bytes: the 16-bit loop", -2, 255, false,
       "lfsr\t0,__pbssB\nlfsr\t1,255\n(clear_[0-9]+):\nclrf\tpostinc0,c\nmovf\tpostdec1,w\n"
       "movf\tfsr1l,w\nbnz\t\\1\nmovf\tfsr1h,w\nbnz\t\\1\n"},
      {"3 bytes across banks: a loop", -2, 3, false, "lfsr\t0,__pbssB\nmovlw\t3\n"},
  };
  for (const Case &c : cases) {
    // "B" is the name shown in the comment line, while "bssB" gives the symbol __pbssB after the
    // prefix is added.
    mach_clearObjects("B", "bssB", c.bank, c.size, c.bit);
    std::string text = afterCinit(taken());
    std::string head = std::string("; Clear objects allocated to B \\(") + std::to_string(c.size) +
                       " bytes\\)\n\tglobal __pbssB\n";
    EXPECT_TRUE(std::regex_search(text, std::regex(head + c.expected))) << c.what << "\n" << text;
  }
  mach_clearObjects("B", "bssB", -1, 0, false);
  EXPECT_EQ(std::string::npos, taken().find("Clear")) << "size 0 writes nothing";
}

TEST_F(DataEmit, CopyLoopsBySizeAndStack) {
  struct Case {
    const char *what;
    uint32_t size;
    uint32_t stack;
    const char *expected;
  };
  const char *load =
      "; Initialize objects allocated to S \\(%u bytes\\)\n\tglobal __pidataS\n"
      "\t; load TBLPTR registers with __pidataS\n\tmovlw\tlow \\(__pidataS\\)\n\tmovwf\ttblptrl\n"
      "\tmovlw\thigh\\(__pidataS\\)\n\tmovwf\ttblptrh\n\tmovlw\tlow highword\\(__pidataS\\)\n"
      "\tmovwf\ttblptru\n";
  // Up to 3 bytes are copied with one table read and one movff per byte; 4 is the first size that
  // loops. The counter is FSR1 with the compiled stack and FSR2 with the reentrant one. For 4 or 5
  // bytes the low byte of the counter is enough, but 256 is 0x100, whose low byte is zero from the
  // start, so the high byte has to be tested as well.
  const Case cases[] = {
      {"3 bytes unrolled", 3, STACK_COMPILED,
       "\ttblrd\\*\\+ ;fetch initializer\n\tmovff\ttablat, __pdataS\\+0\t\t\n"
       "\ttblrd\\*\\+ ;fetch initializer\n\tmovff\ttablat, __pdataS\\+1\t\t\n"
       "\ttblrd\\*\\+ ;fetch initializer\n\tmovff\ttablat, __pdataS\\+2\t\t\n"},
      {"4 bytes: the loop", 4, STACK_COMPILED,
       "\tlfsr\t0,__pdataS\n\tlfsr\t1,4\n\t(copy_data[0-9]+):\n\ttblrd\t\\*\\+\n"
       "\tmovff\ttablat, postinc0\n\tmovf\tpostdec1,w\n\tmovf\tfsr1l,w\n\tbnz\t\\1\n"},
      {"256 bytes: the high byte too", 256, STACK_COMPILED,
       "\tlfsr\t0,__pdataS\n\tlfsr\t1,256\n\t(copy_data[0-9]+):\n\ttblrd\t\\*\\+\n"
       "\tmovff\ttablat, postinc0\n\tmovf\tpostdec1,w\n\tmovf\tfsr1l,w\n\tbnz\t\\1\n"
       "\tmovf\tfsr1h,w\n\tbnz\t\\1\n"},
      {"a software stack counts with FSR2", 5, STACK_REENTRANT,
       "\tlfsr\t0,__pdataS\n\tlfsr\t2,5\n\t(copy_data[0-9]+):\n\ttblrd\t\\*\\+\n"
       "\tmovff\ttablat, postinc0\n\tmovf\tpostdec2,w\n\tmovf\tfsr2l,w\n\tbnz\t\\1\n"},
  };
  for (const Case &c : cases) {
    cg_run.data_stack_model = c.stack;
    copyInitData("S", "idataS", "dataS", c.size);
    std::string text = afterCinit(taken());
    char head[1024];
    // Fills the %u of the shared head with the size, giving for example "(256 bytes)", before the
    // case's own pattern is added.
    snprintf(head, sizeof head, load, c.size);
    EXPECT_TRUE(std::regex_search(text, std::regex(std::string(head) + c.expected)))
        << c.what << "\n"
        << text;
    // Only a count above 255 needs the test of the counter's high byte.
    EXPECT_EQ(c.size > 255, text.find("h,w\n") != std::string::npos) << c.what << "\n" << text;
  }
  // The last case leaves STACK_REENTRANT in the global cg_run, so the compiled model is put back.
  cg_run.data_stack_model = STACK_COMPILED;
}

TEST_F(DataEmit, SpaceIsFilledInRomAndReservedInRam) {
  // Program memory cannot just be reserved: 3 bytes become three "db 0" lines and no ds at all.
  mach_enterPsect(kor18_psectOfKind(16));  // smallconst
  mach_emitSpace(3);
  std::string rom = taken();
  EXPECT_NE(std::string::npos, rom.find("\tdb   0\n\tdb   0\n\tdb   0\n")) << rom;
  EXPECT_EQ(std::string::npos, rom.find("ds")) << rom;
  CgVarspace *comram = varspaceFind("COMRAM");
  ASSERT_NE(nullptr, comram);
  // In a RAM psect the same request becomes a single ds directive with the count. A request for 0
  // bytes must not leave a ds line behind.
  mach_enterPsect(comram->v_bss);
  mach_emitSpace(3);
  EXPECT_NE(std::string::npos, taken().find("\tds   3\n"));
  mach_emitSpace(0);
  EXPECT_EQ(std::string::npos, taken().find("ds"));
}

// An absolute object's address is its own (s_absaddr), not an offset: the
// equate and the DABS reservation carry it, for bytes and for bits.
TEST_F(DataEmit, AbsoluteObjectsByAddress) {
  struct Case {
    const char *name;
    CgType *type;
    uint64_t address;
    const char *expected;
  };
  // Addresses are printed in decimal: 0x1F0 is 496 and 0x1234 is 4660. A bit's address counts
  // bits, so bit 3 of byte 0x1F0 is 496 * 8 + 3 = 3971; it gets a DABS of size 0 under its own
  // name and a second one that reserves the byte 496. The object at 0x3F80 gets its equate but no
  // reservation.
  const Case cases[] = {
      {"_port", cg_types.t_uchar, 0x1F0, "_port  equ     496\n\n\tDABS\t1,496,1,_port\n"},
      {"_wide", cg_types.t_int, 0x1234, "_wide  equ     4660\n\n\tDABS\t1,4660,2,_wide\n"},
      {"_flag", cg_types.t_bit, 0x1F0 * 8 + 3,
       "_flag  equ     3971\n\n\tDABS\t1,3971,0,_flag\n\n\tDABS\t1,496,1\t;_flag\n"},
      {"_sfr", cg_types.t_uchar, 0x3F80, "_sfr  equ     16256\n"},
  };
  for (const Case &c : cases) {
    CgSymbol *s = global(c.name, c.type);
    s->s_storage = ST_STATIC;
    s->s_flags |= ABSADDR;
    s->s_absaddr = c.address;
    // With the offset at 0, an equate built from s_offset would show 0 and fail the comparison.
    s->s_offset = 0;
    mach_emitVariable(s);
    std::string text = taken();
    EXPECT_NE(std::string::npos, text.find(c.expected)) << c.name << "\n" << text;
    // The search above accepts extra text after the equate, so the missing DABS needs a check of
    // its own.
    if (std::string(c.name) == "_sfr") {
      EXPECT_EQ(std::string::npos, text.find("DABS")) << text;
    }
    EXPECT_TRUE(s->s_flags & SF_LABELLED);
  }
}

TEST_F(DataEmit, AbsoluteInitialisationIsRefused) {
  CgSymbol *ram = global("_at", cg_types.t_int);
  ram->s_flags |= ABSADDR;
  absInitError(ram);
  EXPECT_EQ(std::vector<int>{1349}, takeNumbers());
  // The added qualifier bit is what turns the general message 1349 into the EEPROM one, 2027.
  CgSymbol *ee = global("_ee", typeAddQual(cg_types.t_uchar, 0x4000000));
  ee->s_flags |= ABSADDR;
  absInitError(ee);
  EXPECT_NE(std::string::npos, allMessages().find("EEPROM"));
  EXPECT_EQ(std::vector<int>{2027}, takeNumbers());
}

TEST_F(DataEmit, StringBytesCommentPrintableCharacters) {
  // One value per form: 65 is printable and gets its character as a comment, 10 is not and stands
  // bare, and 0xFF is written as the signed value -1.
  const uint8_t bytes[] = {65, 10, 0xFF};
  mach_emitStringBytes(bytes, 3);
  EXPECT_EQ("\tdb\t65\t;'A'\n\tdb\t10\n\tdb\t-1\n\n", taken());
}

}  // namespace
