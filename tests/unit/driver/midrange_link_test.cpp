// The mid-range start-up source, its bank selection and the split of the
// software stack; the placement options of the links, the options of the
// output tools and the debug converter, the library names, the support
// sources and what the feature pass reports; the chip list.
#include "chip.h"
#include "codegen.h"
#include "driver.h"
#include "driver_fixture.h"
#include "link.h"
#include "lists.h"
#include "midrange.h"
#include "midrange_fixture.h"
#include "sym_table.h"
#include "target.h"
#include "test_support.h"
#include "tmf.h"
#include "toolrun.h"
#include "vector.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The prelink's symbol file with these psect bounds (empty: no symbols).
void prelinkSymbols(const std::string &text) {
  // Starting a fresh table drops the symbols of an earlier call, so a test can go from interrupt
  // code to a power-up routine without settling the chip again.
  symt_init();
  // With no symbols read, the start-up writer finds neither a power-up routine nor interrupt code,
  // and says so in the source.
  if (!text.empty()) symt_read(scratchFile("prelink.sym", text).c_str());
}

std::string startup() {
  return written([](FILE *f) { tgt_write_startup(f, false); });
}

// The head that follows the processor line on all three cores; the registers a core adds come
// after it. The comparisons are exact, so tabs and blank lines count.
const char kHeader[] =
    "\tglobal\t_main,start,reset_vec\n\tfnroot\t_main\n\tpsect\tcode,class=CODE,delta=2\n\tpsect\t"
    "powerup,class=CODE,delta=2\n\tpsect\treset_vec,class=CODE,delta=2\n\tpsect\tmaintext,class="
    "CODE,delta=2\n\tC\tset\t0\n\tZ\tset\t2\n\tPCL\tset\t2\n\tINDF\tset\t0\n\n";
// Expected for the mid-range and the enhanced chip but not for the baseline one. The uneven spaces
// after the commas are part of the text.
const char kIntlevels[] =
    "\tglobal\tintlevel0,intlevel1,intlevel2, intlevel3, intlevel4, intlevel5\nintlevel0:\n"
    "intlevel1:\nintlevel2:\nintlevel3:\nintlevel4:\nintlevel5:\n";
// With no stack block both limits are 0 and the two stack pointers label the same address, as no
// "ds" stands between them. The enhanced core writes these lines after start: and its FSR1
// equates, so its test spells them out.
const char kEmptyStack[] =
    "\tglobal ___stacklo, ___stackhi\n\t___stacklo\tequ\t0\n\t___stackhi\tequ\t0\n\n\n\tpsect\t"
    "stack,class=STACK,space=2,noexec\n\tglobal ___sp,___int_sp\n\t___sp:\n\t___int_sp:\n";
// The end of the source on every core; it hands over to the C runtime, which clears and
// initializes the data.
const char kTail[] =
    "\tglobal start_initialization\n\tljmp start_initialization\t;jump to C runtime clear & "
    "initialization\n";

// One start-up source of each core, whole: no power-up routine and no
// interrupt code (as in every prelink).
TEST(MidrangeStartup, OneSourceOfEachCore) {
  settleChip("16F2A08");
  prelinkSymbols("");
  // The reset vector holds no jump here: the linker places reset_vec, intentry, init and end_init
  // one after the other, so with no interrupt code execution runs straight on to start. Bank 0 is
  // selected only in end_init, by clearing STATUS as a whole.
  EXPECT_EQ(std::string("\tprocessor\t16F2A08\n\n") + kHeader +
                "\tSTATUS\tequ\t3\n\tPCLATH\tequ\t0Ah\n\n"
                "\tpsect\teeprom_data,class=EEDATA,delta=2,space=3,noexec\n\tpsect\tintentry,class="
                "CODE,delta=2\n\tpsect\tfunctab,class=ENTRY,delta=2\n" +
                kIntlevels +
                "\tpsect\tinit,class=CODE,delta=2\n\tpsect\tcinit,class=CODE,delta=2\n\tpsect\t"
                "text,class=CODE,delta=2\n\tpsect\tend_init,class=CODE,delta=2\n\tpsect\tclrtext,"
                "class=CODE,delta=2\n\tFSR\tset\t4\n\tpsect\tstrings,class=CODE,delta=2,reloc=256\n"
                "\n" +
                kEmptyStack +
                "\tpsect\treset_vec\nreset_vec:\n\t; No powerup routine\n\t; No interrupt "
                "routine\n\n\n\tpsect\tinit\nstart:\n\tpsect\tend_init\n\tclrf\tSTATUS\t\t;select "
                "bank 0\n" +
                kTail,
            startup());

  settleChip("16F1E20");
  prelinkSymbols("");
  // Unlike the mid-range core, this one jumps to start even without interrupt code, and selects
  // its bank with one movlb instead of STATUS bits.
  EXPECT_EQ(
      std::string("\tprocessor\t16F1E20\n\n") + kHeader +
          "\tSTATUS\tequ\t3\n\tBSR\tequ\t8\n\tPCLATH\tequ\t0Ah\n"
          "\tpsect\teeprom_data,class=EEDATA,delta=2,space=3,noexec\n\tpsect\tstrings,class="
          "CODE,delta=2,reloc=256\n\tpsect\tintentry,class=CODE,delta=2\n\tpsect\tfunctab,"
          "class=ENTRY,delta=2\n" +
          kIntlevels +
          "\tpsect\tinit,class=CODE,delta=2\n\tpsect\tcinit,class=CODE,delta=2\n\tpsect\t"
          "text,class=CODE,delta=2\n\tpsect\tend_init,class=CODE,delta=2\n\tpsect\tclrtext,"
          "class=CODE,delta=2\n\tINDF0\tset\t0\n\tINDF1\tset\t1\n\tPCL\tset\t2\n\tSTATUS\tset"
          "\t3\n\tFSR0L\tset\t4\n\tFSR0H\tset\t5\n\tFSR1L\tset\t6\n\tFSR1H\tset\t7\n\tBSR\tset"
          "\t8\n\tWREG\tset\t9\n\tPCLATH\tset\t10\n\tINTCON\tset\t11\n\n"
          "\tpsect\treset_vec\nreset_vec:\n\t; No powerup routine\n\tglobal start\n\n; jump "
          "to start\n\tljmp\tstart\n\t; No interrupt routine\n\n\n\tpsect\tinit\nstart:\n"
          "\tfsr1l\tequ\t6\n\tfsr1h\tequ\t7\n\tglobal ___stacklo, ___stackhi\n\t___stacklo\t"
          "equ\t0\n\t___stackhi\tequ\t0\n\n\n\tpsect\tstack,class=STACK,space=2,noexec\n\t"
          "global ___sp,___int_sp\n\t___sp:\n\t___int_sp:\n\tpsect\tend_init\n\tmovlb\t0\t\t;"
          "select bank 0\n" +
          kTail,
      startup());

  // The baseline chip calibrates its oscillator (--runtime=osccal is on by
  // default) with the constant the reset vector's word holds.
  settleChip("12F1B10");
  prelinkSymbols("");
  // The word at reset_vec is only reserved, since the chip comes with an instruction there that
  // loads the constant into W. Execution then wraps to reset_wrap at address 0. Clearing FSR
  // leaves W alone, so movwf 5 still stores the constant. Bank 0 is selected already at this
  // point, and end_init therefore selects nothing.
  EXPECT_EQ(std::string("\tprocessor\t12F1B10\n\n") + kHeader +
                "\tSTATUS\tequ\t3\n\tFSR\tequ\t4\nOSCCAL\tequ\t0x5\n\n"
                "\tpsect\treset_wrap,class=ENTRY,delta=2\n\tpsect\ttext,class=CODE,delta=2\n\t"
                "psect\tfunctab,class=ENTRY,delta=2\n\tpsect\tinit,class=ENTRY,delta=2\n\tpsect\t"
                "cinit,class=ENTRY,delta=2\n\tpsect\tend_init,class=ENTRY,delta=2\n\tpsect\tclrtext"
                ",class=ENTRY,delta=2\n\tpsect\tjmp_tab,class=ENTRY,delta=2\n\tpsect\tstrings,class"
                "=STRING,delta=2\n\n" +
                kEmptyStack +
                "\tpsect\treset_vec,class=CODE,delta=2\nreset_vec:\n\tds 1\t;oscillator constant "
                "would be pre-programmed here\n\tpsect\treset_wrap\nreset_wrap:\n\tclrf\tFSR\t\t;"
                "select bank 0\n\tmovwf\t5\t\t;calibrate oscillator\n\t; No powerup routine\n\n\n"
                "\tpsect\tinit\nstart:\n\tpsect\tend_init\n" +
                kTail,
            startup());
}

// The reset vector's jumps: to a power-up routine, around the interrupt
// code, to start for a bootloader; the debugger's NOP; a calibration word
// leaves no "ds 1".
TEST(MidrangeStartup, ResetVector) {
  // The low and high bounds of a psect, in hexadecimal: the interrupt code runs from 4 to 10h.
  // Differing bounds show that the psect has contents.
  const char kIntentry[] = "__Lintentry 4 0 CODE 0\n__Hintentry 10 0 CODE 0\n";
  const char kPowerup[] = "__Lpowerup 20 0 CODE 0\n__Hpowerup 24 0 CODE 0\n";
  settleChip("16F2A08", {"--runtime=+download"});
  prelinkSymbols("");
  std::string s = startup();
  // A goto carries only 11 address bits, so the operand takes the low bits of start and the page
  // bits of reset_vec. With reset_vec at 1000h and start at 1010h it gives 10h | 1000h = 1010h.
  // This holds only while both lie in the same 800h-word page.
  EXPECT_NE(std::string::npos,
            s.find("\t; No powerup routine\n\tglobal start\n\n; jump to start\n\tgoto\tstart & "
                   "0x7FF | (reset_vec & not 0x7FF)\n\n\t; No interrupt routine\n"));
  // Settling again drops the download suboption, so the jump below is due to the interrupt code
  // alone: without it, execution would run from the reset vector into intentry.
  settleChip("16F2A08");
  prelinkSymbols(kIntentry);
  s = startup();
  EXPECT_TRUE(mid_start.interrupt);
  EXPECT_NE(std::string::npos, s.find("\tgoto\tstart & 0x7FF | (reset_vec & not 0x7FF)\n\n\n\n"));
  EXPECT_EQ(std::string::npos, s.find("No interrupt routine"));
  // A power-up routine: the jump to it, and bank 0 selected at start.
  prelinkSymbols(kPowerup);
  s = startup();
  // Bank 0 is selected right at start because the power-up routine may have left another bank. The
  // writer remembers this, so end_init goes on directly to the final jump with no second
  // selection.
  EXPECT_NE(std::string::npos,
            s.find("; Power-up routine detected. Jumping to powerup - assumes powerup will jump "
                   "back to start\n\tgoto\tpowerup & 0x7FF | (reset_vec & not 0x7FF)\n\n\t; No "
                   "interrupt routine\n\n\n\tpsect\tinit\nstart:\n\tclrf\tSTATUS\t\t;select bank "
                   "0\n\tpsect\tend_init\n" +
                   std::string(kTail)));
  settleChip("16F2A08", {"--debugger=proba2"});
  prelinkSymbols("");
  EXPECT_NE(std::string::npos,
            startup().find("reset_vec:\n\tnop\t; NOP inserted due to debugger requirements\n\n"));
  settleChip("12F9Z02", {}, true);
  prelinkSymbols("");
  s = startup();
  EXPECT_EQ(std::string::npos, s.find("\tds 1"));
  EXPECT_EQ(std::string::npos, s.find("calibrate oscillator"));
}

// The reset bits, the checksum and serial psects, the configuration psects
// of --pragmaconfig=driver, the clock-switch erratum.
TEST(MidrangeStartup, OptionalParts) {
  // The options are given together so that one search also checks the order of their psects:
  // configuration, ID locations, checksum, serial number.
  settleChip("16F2A08", {"--runtime=+resetbits", "--pragmaconfig=driver", "--checksum=0-FF@1FF0",
                         "--serial=1234@1FF8"});
  prelinkSymbols("");
  std::string s = startup();
  EXPECT_NE(
      std::string::npos,
      s.find("\tpsect\tconfig,class=CONFIG,delta=2,space=4,noexec\n\tpsect\tidloc,class=IDLOC,"
             "delta=2,space=5,noexec\n\tPSECT\tchecksum,class=CODE,space=0,noexec\n\tGLOBAL\t"
             "__checksum0\n__checksum0:\n\n\tPSECT\tserial,class=CODE,space=0,noexec\n\t"
             "GLOBAL\t__serial0\n__serial0:\n\n"));
  // No debugger is chosen here. The NOP comes from the RAM byte reserved for the reset bits, which
  // counts as reserved memory.
  EXPECT_NE(std::string::npos,
            s.find("reset_vec:\n\tnop\t; NOP inserted due to debugger requirements\n\n"));
  // The byte is at 32 (20h), the lowest free address of bank 0, and the two flags are bit
  // addresses in it: 32*8+3 = 259 and 32*8+4 = 260. Clearing STATUS first is harmless to the TO
  // and PD bits, which instructions cannot write, and it selects the bank that movwf needs.
  EXPECT_NE(
      std::string::npos,
      s.find("start:\n\n\t; Save the TO, PD bit states before they are cleared by clrwdt "
             "instruction\n\tglobal\t___resetbits\n\tglobal\t___powerdown\n\tglobal\t"
             "___timeout\n\t___resetbits\tequ\t32\n\t___powerdown\tequ\t(___resetbits*8)+3\n"
             "\t___timeout\tequ\t(___resetbits*8)+4\n\tclrf\tSTATUS\t\t;select bank 0\n\tmovf "
             "STATUS,w\n\tmovwf ___resetbits\n\tpsect\tend_init\n"));
  settleChip("16F1E20", {"--errata=clocksw", "--runtime=+flp"});
  prelinkSymbols("");
  s = startup();
  EXPECT_NE(std::string::npos,
            s.find("\tGLOBAL\t_HAS_FUNCTIONLEVELPROF_\n\t_HAS_FUNCTIONLEVELPROF_\tequ\t1\n"));
  // The bank must be selected before the bsf, which can only address within a bank: 99h & 7Fh is
  // 19h, and bank 1 supplies the rest.
  EXPECT_NE(std::string::npos,
            s.find("\t; CLOCKSW errata - PC becomes invalid when restoring from an interrupt "
                   "during a BRA or BRW instruction\n\tmovlb\t1\t\t;select bank 1\n\tOSCCON\tequ\t"
                   "099h\n\tbsf\t(OSCCON)&07Fh,6\n\n"));
}

// A mid-range chip with an oscillator calibration register: the constant's
// psect and, at the end of the start-up code, its call in the register's
// bank.
TEST(MidrangeStartup, OscillatorCalibration) {
  settleChip("16F9Z01", {"--runtime=+oscval:3C"}, true);
  // The returned options are not looked at; the hook is run for what it leaves in the driver's
  // state before the start-up source is written.
  hookItems(TOOL_CODEGEN, tgt_codegen_options);
  prelinkSymbols("");
  std::string s = startup();
  EXPECT_NE(std::string::npos,
            s.find("\tOSCCAL\tequ\t0x8F\n\tpsect\tosccal,class=CODE,delta=2\nglobal ___osccal_val\n"
                   "___osccal_val:\n\tretlw\t0x3C\t;user defined oscillator constant\n\tSTATUS"));
  // The routine returns the constant in W by its retlw. The register at 8Fh is in bank 1, and 8Fh
  // ^ 80h = 0Fh is its address within the bank. Bank 0 is selected again afterwards because the
  // code that follows expects it.
  EXPECT_NE(std::string::npos,
            s.find("\tpsect\tend_init\n\tbsf\tSTATUS,5\t\t;select bank 1\n\tfcall\t___osccal_val\n"
                   "movwf\t0x8F ^ 0x80\n\tbcf\tSTATUS,5\t\t;select bank 0\n"));
}

// The software stack of an enhanced core: the block the final link chose,
// split between the main line and the interrupt.
TEST(MidrangeStartup, SoftwareStack) {
  settleChip("16F1E20", {"--stack=software"});
  prelinkSymbols("");
  // Set by hand in place of the final link's tgt_linker_abs_options, which otherwise finds the
  // block. Both ends belong to it: 2064h - 2000h + 1 = 101 bytes.
  mid_link.stack_known = true;
  mid_link.stack_lo = 0x2000;
  mid_link.stack_hi = 0x2064;
  feature_summary.reentrant = true;
  std::string s = startup();
  // With sizes left automatic and no interrupt function, the main line gets all 101 bytes and the
  // interrupt's label stands at the end of the block.
  EXPECT_NE(
      std::string::npos,
      s.find("start:\n\n;Initialize the stack pointer (FSR1)\n;Stack space: 02000h-02064h "
             "(101 bytes)\n\n\tfsr1l\tequ\t6\n\tfsr1h\tequ\t7\n\tglobal ___stacklo, "
             "___stackhi\n\t___stacklo\tequ\t02000h\n\t___stackhi\tequ\t02064h\n\n\n\tpsect\t"
             "stack,class=STACK,space=2,noexec\n\tglobal ___sp,___int_sp\n\t___sp:\n\tds "
             "101\n\n\t___int_sp:\n\t;No data stack will be allocated for the interrupt as no "
             "interrupt function was detected\n\n\tpsect\tend_init\n"));
  // Given sizes.
  dopt.stack_text = "30";
  s = startup();
  // One given size is the main line's; the remaining 101 - 30 = 71 bytes go to the interrupt even
  // though no interrupt function was found.
  EXPECT_NE(std::string::npos, s.find("\t___sp:\n\tds 30\n\n\t___int_sp:\n\tds 71\n\n\tpsect"));
  feature_summary.reentrant = false;
  s = startup();
  // Without reentrant functions nothing is reserved: the given size is ignored and both labels
  // share one address.
  EXPECT_NE(std::string::npos, s.find("\t___sp:\n\t___int_sp:\n\n\tpsect\tend_init\n"));
}

// The split of the stack block: given sizes stay, the rest is shared out,
// the odd byte to the main line.
TEST(MidrangeStartup, StackSplit) {
  // An automatic 101 splits into 51 and 50. Two given sizes are both kept, so 10:30 leaves 61
  // bytes unassigned. A size that is too large or not a number is reported and the split falls
  // back to automatic; a third size is reported and dropped. A size for an interrupt that does not
  // exist is reported but still taken off, 100 - 20 = 80.
  const struct {
    const char *text;
    int total;
    bool interrupt;
    int main, isr;
    // Null means that no message at all may be written, not just that none is checked.
    const char *message;
  } cases[] = {
      {"auto:auto", 101, true, 51, 50, nullptr},
      {"20", 101, true, 20, 81, nullptr},
      {"20", 101, false, 20, 81, nullptr},
      {"auto:auto", 101, false, 101, 0, nullptr},
      {"", 101, false, 101, 0, nullptr},
      {"auto:30", 101, true, 71, 30, nullptr},
      {"10:30", 101, true, 10, 30, nullptr},
      {"200", 101, true, 51, 50,
       "(1454) stack size specified (200) is greater than available (101)"},
      {"ten", 101, true, 51, 50, "(1455) unrecognized stack size \"ten\" in \"ten\""},
      {"auto:auto:5", 100, true, 50, 50, "(1456) too many stack size specifiers"},
      {"auto:20", 100, false, 80, 20,
       "(1453) stack size specified for non-existent or unused  interrupt level"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    settleChip("16F1E20");
    ScratchDir dir;
    captureAlerts();
    // No start-up source is written in this test, so the flag that writing would derive from the
    // symbols is set directly, after settling.
    mid_start.interrupt = c.interrupt;
    StackSplit split;
    split_stack_sizes(c.text, c.total, &split);
    std::string messages = capturedText();
    releaseAlerts();
    EXPECT_EQ(c.main, split.main);
    EXPECT_EQ(c.isr, split.interrupt);
    if (c.message)
      EXPECT_NE(std::string::npos, messages.find(c.message)) << messages;
    else
      EXPECT_EQ("", messages);
  }
}

// Bank selection by bits: only the instructions that change a bit, unless
// forced; an unknown bank is cleared as a whole.
TEST(MidrangeStartup, BankSelection) {
  settleChip("16F2A08");
  // Each selection below starts from the bank the previous one left in mid_start, so the order of
  // the checks matters; this gives them a known start.
  mid_start = MidStartup{};
  EXPECT_EQ("\tbsf\tSTATUS,5\t\t;select bank 1\n",
            written([](FILE *f) { select_bank(f, 1, false); }));
  EXPECT_EQ("", written([](FILE *f) { select_bank(f, 1, false); }));
  EXPECT_EQ("\tbcf\tSTATUS,5\t\t;select bank 0\n",
            written([](FILE *f) { select_bank(f, 0, false); }));
  // Bits 5 and 6 of STATUS are bits 0 and 1 of the bank number. From bank 0 (00) to 3 (11) both
  // change; from 3 to 2 (10) only bit 5 does.
  EXPECT_EQ("\tbsf\tSTATUS,5\t\t;select bank 3\n\tbsf\tSTATUS,6\t\t;select bank 3\n",
            written([](FILE *f) { select_bank(f, 3, false); }));
  EXPECT_EQ("\tbcf\tSTATUS,5\t\t;select bank 2\n",
            written([](FILE *f) { select_bank(f, 2, false); }));
  // Forced, both bits are written whatever the remembered bank is, even bit 6, which bank 1 needs
  // clear. For bank 0 one clrf does the work of both.
  EXPECT_EQ("\tbsf\tSTATUS,5\t\t;select bank 1\n\tbcf\tSTATUS,6\t\t;select bank 1\n",
            written([](FILE *f) { select_bank(f, 1, true); }));
  EXPECT_EQ("\tclrf\tSTATUS\t\t;select bank 0\n",
            written([](FILE *f) { select_bank(f, 0, true); }));
  // Numbers from 240 up select the indirect bank, where one STATUS bit serves a pair of banks: 243
  // and 242 both mean banks 2/3, so the second request writes nothing, and 240 goes back to 0/1.
  EXPECT_EQ("\tbsf\tSTATUS,7\t\t;select indirect bank 2/3\n",
            written([](FILE *f) { select_bank(f, 243, false); }));
  EXPECT_EQ("", written([](FILE *f) { select_bank(f, 242, false); }));
  EXPECT_EQ("\tbcf\tSTATUS,7\t\t;select indirect bank 0/1\n",
            written([](FILE *f) { select_bank(f, 240, false); }));
  // Bank 7 writes nothing even when forced, but it is still remembered as the current bank.
  EXPECT_EQ("", written([](FILE *f) { select_bank(f, 7, true); }));
  EXPECT_EQ(7u, mid_start.bank);
  settleChip("12F1B10");
  mid_start = MidStartup{};
  // The baseline core keeps its bank bits in FSR, and from a fresh state even an unforced request
  // for bank 0 writes the whole clear.
  EXPECT_EQ("\tclrf\tFSR\t\t;select bank 0\n", written([](FILE *f) { select_bank(f, 0, false); }));
}

TEST(MidrangeStartup, ConfigurationWords) {
  settleChip("16F2A08");
  // The address picks the psect, and org counts from the start of that psect's class: 2007h -
  // 2007h = 0 in CONFIG, and below 2002h - 2000h = 2 in IDLOC.
  EXPECT_EQ("\tpsect\tconfig\n\t\torg 0x0\n\t\tdw 0x3F72\n",
            written([](FILE *f) { tgt_config_word(f, 0x2007, 0x3FFF, 0x3F72); }));
  EXPECT_EQ("\tpsect\tidloc\n\t\torg 0x2\n\t\tdw 0x5\n",
            written([](FILE *f) { tgt_config_word(f, 0x2002, 0x3FFF, 5); }));
}

// The placement options of a link, by the core, the interrupt code and the
// options.
TEST(MidrangeLink, PsectPlacement) {
  // The hook reads the global state at each call, so mid_start.interrupt has to be set before the
  // call and after the chip is settled.
  auto placement = [] { return hookItems(TOOL_LINKER, tgt_linker_psect_options); };
  settleChip("16F2A08");
  mid_start.interrupt = false;
  Strings p = placement();
  EXPECT_EQ(
      (Strings{"-ACONFIG=02007h-02007h", "-DCONFIG=2", "-AIDLOC=02000h-02003h", "-DIDLOC=2",
               "-preset_vec=00h,intentry,init,end_init", "-ppowerup=CODE", "-pcinit=CODE",
               "-pfunctab=ENTRY", "-AEEDATA=00h-0FFh/02100h", "-peeprom_data=EEDATA", "-DEEDATA=2",
               "-DCODE=2", "-DSTRCODE=2", "-DSTRING=2", "-DCONST=2", "-DENTRY=2", "-k"}),
      p);
  mid_start.interrupt = true;
  // Interrupt code must sit at the hardware's interrupt vector, 04h. Without any, intentry gets no
  // address and simply follows the reset vector.
  EXPECT_TRUE(contains(placement(), "-preset_vec=00h,intentry=04h,init,end_init"));
  settleChip("16F2A08", {"--codeoffset=200", "--pragmaconfig=driver", "--checksum=0-FF@1FF0",
                         "--serial=1234@1FF8"});
  mid_start.interrupt = false;
  p = placement();
  // Positions 0 to 3 are the -A and -D options of CONFIG and IDLOC. A missing item would give -1,
  // so these checks cover both presence and order.
  EXPECT_EQ(4, indexOf(p, "-pconfig=CONFIG"));
  EXPECT_EQ(5, indexOf(p, "-pidloc=IDLOC"));
  EXPECT_EQ(6, indexOf(p, "-pchecksum=01FF0h"));
  EXPECT_EQ(7, indexOf(p, "-pserial=01FF8h"));
  EXPECT_TRUE(contains(p, "-preset_vec=0200h,intentry,init,end_init"));
  // A baseline chip: the reset vector at the top of program memory, which
  // is then taken from the code classes; the strings' page.
  settleChip("12F9Z02", {}, true);
  p = placement();
  EXPECT_TRUE(contains(p, "-preset_vec=01ffh,reset_wrap=0h,init,end_init,cinit,clrtext"));
  EXPECT_TRUE(contains(p, "-pstrings=-STRING"));
  EXPECT_FALSE(contains(p, "-pcinit=CODE"));
  // The hook itself takes the reset vector's word at 1FFh out of the class, so this holds only
  // after placement() has run.
  EXPECT_EQ("-ACODE=00h-01FEh", classSpec("CODE"));
  // The oscillator constant of a mid-range chip at the top of its last page.
  settleChip("16F9Z01", {}, true);
  p = placement();
  EXPECT_TRUE(contains(p, "-posccal=07FFh"));
  EXPECT_EQ("-ACODE=00h-07FEh", classSpec("CODE"));
  // Without clink only the configuration classes.
  settleChip("16F2A08", {"--runtime=-clink"});
  // The four that remain are the -A and -D options of CONFIG and IDLOC.
  EXPECT_EQ(4u, placement().size());
}

// The prelink gets no stack; the final link gets the largest block of
// linear RAM the prelink left unused, and the absolute functions' psects.
TEST(MidrangeLink, StackAndAbsoluteAddresses) {
  settleChip("16F1E20");
  // In linear RAM each bank's 80 bytes from offset 20h follow those of the bank before. BANK0
  // 30-6F becomes 2010h-204Fh and BANK1 0A0-0BF becomes 2050h-206Fh; they touch, so they form one
  // block, 2010h-206Fh. Common RAM has no place in it.
  std::string tmf = scratchFile("prelink.tmf",
                                "%TMF\n%PSECTS\n%UNUSED\nBANK0 30-6F 1\nBANK1 0A0-0BF 1\n"
                                "COMMON 70-7F 1\n%LINETAB\n%SYMTAB\n%SPLITSTAB\n%DABS\n%SEGMENTS\n"
                                "%NOTES\n");
  // Only a name that ends in _absaddr stands for an absolute function: _foo_absaddr at 120h places
  // the psect _foo_text there. The other two symbols must yield no option.
  prelinkSymbols("_foo_absaddr 120 0 CODE 0\n_main 0 0 CODE 0\nx_absaddr_y 1 0 CODE 0\n");
  // No map of the prelink is loaded yet, so the hook adds nothing, not even for the absolute
  // function already in the symbol table.
  EXPECT_EQ(Strings{}, hookItems(TOOL_LINKER, tgt_linker_abs_options));
  ASSERT_EQ(1, tmf_load(tmf.c_str()));
  EXPECT_EQ((Strings{"-ASTACK=02010h-0206Fh", "-pstack=STACK", "-p_foo_text=120h"}),
            hookItems(TOOL_LINKER, tgt_linker_abs_options));
  EXPECT_TRUE(mid_link.stack_known);
  // The loaded map is what makes the hook act as in a final link, so it is released before another
  // test runs.
  tmf_term();
}

TEST(MidrangeLink, OutputTools) {
  settleChip("16F2A08");
  EXPECT_EQ(Strings{}, hookItems(TOOL_OBJHEXER, [](ArgList *l) { tgt_objhexer_options(l, 1); }));
  // Only binary output needs a fill value, since it has no way to leave a gap. The default is a
  // word with all bits set: 3FFFh for 14-bit words, 0FFFh for the baseline chip's 12-bit ones. A
  // value from --fill replaces it.
  EXPECT_EQ(Strings{"-F03FFFh"},
            hookItems(TOOL_OBJHEXER, [](ArgList *l) { tgt_objhexer_options(l, OUTPUT_BINARY); }));
  EXPECT_EQ(Strings{}, hookItems(TOOL_HEXWEAVE, tgt_hexweave_options));
  EXPECT_EQ(52u, tgt_hexweave_core_param());
  EXPECT_EQ("0x3FFF", std::string(tgt_fill_value()));
  EXPECT_EQ((Strings{"--dwarf-addr-size=2", "--eeprom-spaces=3"}),
            hookItems(TOOL_DEBUGCONV, [](ArgList *l) { tgt_debugconv_options(l, OUTPUT_ELF); }));
  EXPECT_EQ((Strings{"-k", "--eeprom-spaces=3"}),
            hookItems(TOOL_DEBUGCONV, [](ArgList *l) { tgt_debugconv_options(l, OUTPUT_COFF); }));
  settleChip("16F2A08", {"--fill=1234@0-1FF"});
  EXPECT_EQ(Strings{"-F01234h"},
            hookItems(TOOL_OBJHEXER, [](ArgList *l) { tgt_objhexer_options(l, OUTPUT_BINARY); }));
  settleChip("16F2A08", {"--checksum=0-FF@1FF0"});
  // The t field is given in two hexadecimal digits and defaults to 34 on this chip; code=7 turns
  // it into 07. The enhanced chip further down gets no t field.
  EXPECT_EQ("-ck=0-FF@1FF0+0w-2t34g1p0r0", std::string(checksum_option()));
  settleChip("16F2A08", {"--checksum=0-FF@1FF0,code=7"});
  EXPECT_EQ("-ck=0-FF@1FF0+0w-2t07g1p0r0", std::string(checksum_option()));
  settleChip("16F1E20", {"--checksum=0-FF@7F0"});
  EXPECT_EQ(0u, tgt_hexweave_core_param());
  EXPECT_EQ("-ck=0-FF@7F0+0w-2g1p0r0", std::string(checksum_option()));
  // A bootloader's program: program memory filled up to the oscillator
  // constant; the default words' break addresses.
  settleChip("16F9Z01", {"--runtime=+download"}, true);
  // The constant occupies 7FFh, the last word of the page, so the fill stops at 7FEh. The breaks
  // are the start of the ID locations and the configuration word.
  EXPECT_EQ((Strings{"-FILL=0x3FFF@0:0x7FE,data", "-break=2000", "-break=2007"}),
            hookItems(TOOL_HEXWEAVE, tgt_hexweave_options));
  settleChip("12F1B10");
  EXPECT_EQ(8u, tgt_hexweave_core_param());
  EXPECT_EQ("0x0FFF", std::string(tgt_fill_value()));
  EXPECT_EQ(Strings{"-F00FFFh"},
            hookItems(TOOL_OBJHEXER, [](ArgList *l) { tgt_objhexer_options(l, OUTPUT_BINARY); }));
}

TEST(MidrangeLink, LibraryNames) {
  settleChip("16F2A08");
  // The name carries the size of double (d24 or d32) and whether the code is optimised for space
  // (sz) or speed (sp). The runtime library's name marks only a 32-bit double, by a d in place of
  // the second dash.
  EXPECT_EQ("kor-stdlib-d24-sz", std::string(tgt_std_libraries("kor-stdlib")));
  EXPECT_EQ("mvkor--m", std::string(tgt_std_libraries("m")));
  EXPECT_EQ("mvkor--m", std::string(tgt_runtime_library_name("m")));
  EXPECT_EQ(nullptr, tgt_codegen_libraries());
  EXPECT_EQ(nullptr, tgt_link_extra_libraries());
  // Unlike the library hooks, which return null for nothing, this one returns an empty vector, and
  // the caller has to destroy it.
  vector *extra = tgt_link_extra_objects();
  ASSERT_NE(nullptr, extra);
  EXPECT_EQ(0u, vec_size(extra));
  vec_destroy(extra);
  settleChip("16F2A08", {"--double=32", "--opt=+speed"});
  EXPECT_EQ("kor-intlib-d32-sp", std::string(tgt_std_libraries("kor-intlib")));
  EXPECT_EQ("mvkor-dm", std::string(tgt_runtime_library_name("m")));
  // Localised optimisation before C99: 32-bit double.
  settleChip("16F1E20", {"--opt=+local"});
  EXPECT_EQ("kor-stdlib-d32-sz", std::string(tgt_std_libraries("kor-stdlib")));
}

// The support sources of each stage, by the chip and the options; the
// feature pass's reports of eeprom_read and eeprom_write.
TEST(MidrangeLink, SupportSources) {
  auto names = [](int stage) {
    Strings out;
    for (const SupportSource &s : tgt_support_sources(stage)) {
      std::string path = s.path;
      // The 9 is the length of "/sources/", which leaves the path below that directory, whatever
      // the installation's own path is.
      out.push_back(path.substr(path.find("/sources/") + 9));
      EXPECT_FALSE(s.into_library);
    }
    return out;
  };
  settleChip("16F2A08");
  // Stage 0 depends on the chip and the options; stage 1 on what the feature pass has reported, so
  // it is empty until the flags arrive. A later report of 0 takes a source out again.
  EXPECT_EQ(Strings{"c90/kor/__eeprom.c"}, names(0));
  EXPECT_EQ(Strings{}, names(1));
  tgt_summary_flag("any_eeprom_read___", "1");
  tgt_summary_flag("any_eeprom_write___", "1");
  EXPECT_EQ((Strings{"c90/kor/__eeread.c", "c90/kor/__eewrite.c"}), names(1));
  tgt_summary_flag("any_eeprom_write___", "0");
  EXPECT_EQ(Strings{"c90/kor/__eeread.c"}, names(1));
  settleChip("12F1B10");
  EXPECT_EQ(Strings{}, names(0));
  settleChip("16F1E20", {"--std=c99", "--debugger=voltrix"});
  EXPECT_EQ((Strings{"c99/kor/__eeprom.c", "c99/kor/voltrix/__dc16.c", "c99/kor/voltrix/__spi16.c",
                     "c99/kor/compiler_support.c"}),
            names(0));
  // Function-level profiling brings its own two sources in place of the debugger's pair. They are
  // assembler files, and assembler preprocessing is on afterwards.
  settleChip("16F1E20", {"--debugger=voltrix", "--runtime=+flp"});
  EXPECT_EQ((Strings{"c90/kor/__eeprom.c", "c90/kor/profile/__flp_kor14e_send_entry.as",
                     "c90/kor/profile/__flp_kor14e_send_exit.as", "c90/kor/compiler_support.c"}),
            names(0));
  EXPECT_EQ(1, dopt.preprocess_asm);
}

TEST(MidrangeLink, FeaturePassReports) {
  settleChip("16F2A08");
  // This report switches the suboption both ways, whereas a report of 0 for the reset bits leaves
  // things as they are.
  tgt_summary_flag("any_stackcall___", "1");
  EXPECT_TRUE(dopt.runtime & RUNTIME_STACKCALL);
  tgt_summary_flag("any_stackcall___", "0");
  EXPECT_FALSE(dopt.runtime & RUNTIME_STACKCALL);
  // A name the driver does not know is accepted and changes nothing.
  tgt_summary_flag("any_other___", "1");
  EXPECT_FALSE(mid_link.eeprom_read);
}

// The chip list: every listed chip of the family with its program memory
// and its banks; the chips named "VQV..." are hidden.
TEST(MidrangeLink, ChipList) {
  settleChip("16F2A08");
  KeepStderr keep;
  ScratchDir dir;
  std::string path = dir.file("list");
  // Text still buffered for the real standard output is written before the stream variable is
  // swapped.
  fflush(stdout);
  FILE *saved = stdout;
  stdout = fopen(path.c_str(), "w");
  tgt_chipinfo_header();
  tgt_chipinfo_line(nullptr, drv.chip);
  // Closing the file flushes the list, which is read back below. The real stream is restored
  // before the first check, so a failure is still reported there.
  fclose(stdout);
  stdout = saved;
  // The size is in hexadecimal words: 2000h is four pages of 800h.
  EXPECT_EQ(";name:romsize:numbanks\n16F2A08:2000:4\n", readFile(path));
  EXPECT_FALSE(tgt_chip_hidden(drv.chip));
  // All other fields stay zero, so the name alone decides that the chip is hidden.
  chip_info hidden{};
  char name[] = "VQV1234";
  hidden.c_name = name;
  EXPECT_TRUE(tgt_chip_hidden(&hidden));
}

}  // namespace
