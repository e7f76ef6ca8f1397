// The run-time start-up source of the baseline, mid-range and enhanced
// mid-range cores: the processor line, the psect declarations, the reset
// vector, the jump to a power-up routine or to start, the oscillator
// calibration, the saved reset bits, the software stack of the enhanced
// cores and the bank left selected for the C run-time initialisation; and
// the configuration words of --pragmaconfig=driver.
#include "midrange.h"

#include "alert.h"
#include "chip.h"
#include "codegen.h"
#include "driver.h"
#include "lists.h"
#include "msgids.h"
#include "sym_table.h"
#include "target.h"
#include "zvdebug.h"

#include <cctype>
#include <cstring>
#include <string>

// State shared by the writers below. The bank and its bits describe what the instructions emitted
// so far would have selected at run time, so code that emits a bank change by another route must
// update them too. The interrupt flag has to be set before split_stack_sizes runs, because the
// division of the stack depends on it.
MidStartup mid_start;

namespace {

// Not a real bank number. While it is recorded, select_bank emits a full clrf for bank 0 instead
// of trusting the cleared bit flags, and bankZeroAtEnd emits its movlb, since the marker differs
// from 0.
constexpr uint32_t kUnknownBank = 0xFFFFFFFFu;

// The flags of the psects are given once here, so later lines can reopen reset_vec or powerup by
// name alone. The register names use set rather than equ because set lets a later line define the
// same symbol again, as the enhanced writer does with PCL.
const char kPsectHeader[] =
    "\tglobal\t_main,start,reset_vec\n\tfnroot\t_main\n\tpsect\tcode,class=CODE,delta=2\n\tpsect\t"
    "powerup,class=CODE,delta=2\n\tpsect\treset_vec,class=CODE,delta=2\n\tpsect\tmaintext,class="
    "CODE,delta=2\n\tC\tset\t0\n\tZ\tset\t2\n\tPCL\tset\t2\n\tINDF\tset\t0\n\n";

const char kBaselinePsects[] =
    "\tpsect\treset_wrap,class=ENTRY,delta=2\n\tpsect\ttext,class=CODE,delta=2\n\tpsect\tfunctab,"
    "class=ENTRY,delta=2\n\tpsect\tinit,class=ENTRY,delta=2\n\tpsect\tcinit,class=ENTRY,delta=2\n"
    "\tpsect\tend_init,class=ENTRY,delta=2\n\tpsect\tclrtext,class=ENTRY,delta=2\n\tpsect\tjmp_tab,"
    "class=ENTRY,delta=2\n\tpsect\tstrings,class=STRING,delta=2\n";

const char kIntlevels[] =
    "\tglobal\tintlevel0,intlevel1,intlevel2, intlevel3, intlevel4, intlevel5\nintlevel0:\n"
    "intlevel1:\nintlevel2:\nintlevel3:\nintlevel4:\nintlevel5:\n";

// For cores without a software stack: both bounds are 0, and the two stack pointer labels share
// one address because nothing is reserved between them. The symbols must still exist for code that
// refers to them.
const char kEmptyStack[] =
    "\tglobal ___stacklo, ___stackhi\n\t___stacklo\tequ\t0\n\t___stackhi\tequ\t0\n\n\n\tpsect\t"
    "stack,class=STACK,space=2,noexec\n\tglobal ___sp,___int_sp\n\t___sp:\n\t___int_sp:\n";

const char kPowerup[] =
    "\tglobal powerup\n\n; Power-up routine detected. Jumping to powerup - assumes powerup will "
    "jump back to start\n";

// The register whose bits 5 to 7 select the bank on the cores without
// movlb.
const char *bankRegister() { return isKOR12(drv.chip) ? "FSR" : "STATUS"; }

// movlb loads the complete bank number in one instruction, so that path ignores force and emits a
// line on each call; callers that want to avoid a redundant movlb compare mid_start.bank first.
// The other path changes single bits and leaves out those already right, unless force says the
// tracked state cannot be relied on.
void selectBankOf(FILE *f, uint32_t bank, bool force) {
  if (mid_movlb_core()) {
    fprintf(f, "\tmovlb\t%d\t\t;select bank %d\n", static_cast<int>(bank), static_cast<int>(bank));
    mid_start.bank = bank;
  } else {
    select_bank(f, bank, force);
  }
}

// Bank 0 for the code that follows a writer: movlb only when another bank
// is selected; the bit instructions that are needed.
void bankZeroAtEnd(FILE *f) {
  if (mid_movlb_core()) {
    if (mid_start.bank != 0) selectBankOf(f, 0, false);
  } else {
    select_bank(f, 0, false);
  }
}

// The NOP at the reset vector that a debugger and reserved memory need.
void debuggerNop(FILE *f) {
  if (mid_mem.memory_reserved || mid_debugger_selected())
    fprintf(f, "\tnop\t; NOP inserted due to debugger requirements\n\n");
}

// A routine counts as present when its psect has a nonzero size, so the symbol table must already
// hold the sizes when the start-up source is written.
bool hasCode(const char *psect) { return symt_psect_size(psect) != 0; }

// ___powerdown and ___timeout are bit addresses, the byte address times eight plus the bit number
// in STATUS. With ___resetbits at 0x20 they become 0x103 and 0x104. Bank 0 is forced because the
// movwf needs a known bank, and a power-up routine may have left another one. Selecting it does
// not disturb the values to be saved, since TO and PD cannot be written by instructions such as
// clrf.
void resetBits(FILE *f) {
  fprintf(f, "\n\t; Save the TO, PD bit states before they are cleared by clrwdt instruction\n");
  fprintf(f, "\tglobal\t___resetbits\n\tglobal\t___powerdown\n\tglobal\t___timeout\n");
  fprintf(f, "\t___resetbits\tequ\t%lu\n", static_cast<unsigned long>(mid_mem.resetbits_address));
  fprintf(f, "\t___powerdown\tequ\t(___resetbits*8)+3\n\t___timeout\tequ\t(___resetbits*8)+4\n");
  selectBankOf(f, 0, true);
  fprintf(f, "\tmovf STATUS,w\n\tmovwf ___resetbits\n");
}

// "start": the saved reset bits, or bank 0 after a power-up routine or a
// moved program.
void startLabel(FILE *f, bool powerup) {
  fprintf(f, "\n\n\tpsect\tinit\nstart:\n");
  // resetBits already selects bank 0, so the second branch is needed only without it. If neither
  // applies, no bank is selected here and bankZeroAtEnd settles it later.
  if (dopt.runtime & RUNTIME_RESETBITS)
    resetBits(f);
  else if (powerup || mid_mem.codeoffset_set)
    selectBankOf(f, 0, true);
}

bool oscCalword() { return drv.chip->c_oschow == CHIP_OSCHOW_CALWORD; }

void startupBaseline(FILE *f) {
  const chip_info *ci = drv.chip;
  bool interruptCore = isKOR12IE(ci);
  fprintf(f, "\tSTATUS\tequ\t3\n\tFSR\tequ\t4\nOSCCAL\tequ\t0x%lX\n\n",
          static_cast<unsigned long>(ci->c_osccal));
  if (chip_isArch(ci, CHIP_ARCH_KOR12E | CHIP_ARCH_KOR12IE))
    fprintf(f, "%s\tpsect\tintentry,class=ENTRY,delta=2\n%s\n", kBaselinePsects, kIntlevels);
  else
    fprintf(f, "%s\n", kBaselinePsects);
  fprintf(f, "%s", kEmptyStack);
  fprintf(f, "\tpsect\treset_vec,class=CODE,delta=2\nreset_vec:\n");
  // W must hold the calibration value when execution leaves this vector: either from the movlw
  // written here or from the instruction that the factory programmed into the word kept free by ds
  // 1.
  if (dopt.runtime & RUNTIME_OSCVAL)
    fprintf(f, "\tmovlw 0%Xh\t;user defined oscillator calibration value\n", mid_start.oscval);
  else if (!oscCalword())
    fprintf(f, "\tds 1\t;oscillator constant would be pre-programmed here\n");
  // The reset vector of a baseline core is the last word of program memory, and the program
  // counter rolls over from there to this code at the bottom.
  fprintf(f, "\tpsect\treset_wrap\nreset_wrap:\n");
  debuggerNop(f);
  bool powerup = hasCode("powerup");
  if (interruptCore) mid_start.interrupt = hasCode("intentry");
  // The interrupt entry lies in the way of straight-line code, so the rest of the start-up moves
  // to prestart in the init psect. Without an interrupt routine the following lines stay in
  // reset_wrap.
  if (mid_start.interrupt) {
    fprintf(f, "\tglobal prestart\n\n; jump around ISR\n");
    // A baseline goto encodes nine address bits. The expression takes those from the target and
    // the upper bits from reset_wrap, so the target has to be in the same 512-word page: prestart
    // at 0x045 with reset_wrap at 0 gives 0x045.
    fprintf(f, "\tgoto\tprestart & 0x1FF | (reset_wrap & not 0x1FF)\n\n");
    fprintf(f, "\tpsect\tinit\nprestart:\n");
  }
  if (dopt.runtime & RUNTIME_OSCCAL) {
    // The calibration value is still in W from the reset vector. The nop, the goto and the bank
    // selection leave W alone; any instruction added before the movwf must do the same.
    selectBankOf(f, chip_bankOf(ci, static_cast<uint32_t>(ci->c_osccal)), true);
    fprintf(f, "\tmovwf\t%ld\t\t;calibrate oscillator\n", static_cast<long>(ci->c_osccal));
    bankZeroAtEnd(f);
  }
  if (powerup) {
    fprintf(f, "%s", kPowerup);
    fprintf(f, "\tgoto\tpowerup & 0x1FF | (reset_wrap & not 0x1FF)\n");
  } else {
    fprintf(f, "\t; No powerup routine\n");
    // With neither an interrupt nor a power-up routine no jump is written, and start is reached by
    // falling through from reset_wrap into init. That depends on the order in which the psects are
    // linked.
    if (interruptCore && mid_start.interrupt) {
      fprintf(f, "\tglobal start\n\n; jump to start\n");
      fprintf(f, "\tgoto\tstart & 0x1FF | (reset_wrap & not 0x1FF)\n\n");
    }
  }
  if (interruptCore && !mid_start.interrupt) fprintf(f, "\t; No interrupt routine\n");
  startLabel(f, powerup);
  fprintf(f, "\tpsect\tend_init\n");
  bankZeroAtEnd(f);
}

void startupMidrange(FILE *f) {
  const chip_info *ci = drv.chip;
  // A zero address means the chip has no calibration register. Otherwise ___osccal_val labels a
  // one-instruction routine that returns the constant in W through retlw, which the fcall near the
  // end of this function uses.
  if (ci->c_osccal != 0) {
    fprintf(f, "\tOSCCAL\tequ\t0x%lX\n", static_cast<unsigned long>(ci->c_osccal));
    const char *psect =
        "\tpsect\tosccal,class=CODE,delta=2\nglobal ___osccal_val\n___osccal_val:\n";
    if (dopt.runtime & RUNTIME_OSCVAL)
      fprintf(f, "%s\tretlw\t0x%X\t;user defined oscillator constant\n", psect, mid_start.oscval);
    else if (!oscCalword())
      fprintf(f, "%s\t;oscillator constant would be pre-programmed here\n", psect);
  }
  fprintf(f, "\tSTATUS\tequ\t3\n\tPCLATH\tequ\t0Ah\n\n");
  fprintf(
      f,
      "\tpsect\teeprom_data,class=EEDATA,delta=2,space=3,noexec\n\tpsect\tintentry,class=CODE,"
      "delta=2\n\tpsect\tfunctab,class=ENTRY,delta=2\n%s\tpsect\tinit,class=CODE,delta=2\n\t"
      "psect\tcinit,class=CODE,delta=2\n\tpsect\ttext,class=CODE,delta=2\n\tpsect\tend_init,"
      "class=CODE,delta=2\n\tpsect\tclrtext,class=CODE,delta=2\n\tFSR\tset\t4\n\tpsect\tstrings,"
      "class=CODE,delta=2,reloc=256\n\n",
      kIntlevels);
  fprintf(f, "%s", kEmptyStack);
  fprintf(f, "\tpsect\treset_vec\nreset_vec:\n");
  debuggerNop(f);
  mid_start.interrupt = hasCode("intentry");
  bool powerup = hasCode("powerup");
  if (powerup) {
    fprintf(f, "%s", kPowerup);
    // A mid-range goto encodes eleven address bits, so the mask is a 2K page. For a program moved
    // to 0x800, powerup at 0x923 gives 0x123 | 0x800, which is 0x923 again.
    fprintf(f, "\tgoto\tpowerup & 0x7FF | (reset_vec & not 0x7FF)\n\n");
  } else {
    fprintf(f, "\t; No powerup routine\n");
    // A jump is needed when something may sit between the vector and init. Otherwise execution
    // falls through to start.
    if (mid_start.interrupt || (dopt.runtime & RUNTIME_DOWNLOAD)) {
      fprintf(f, "\tglobal start\n\n; jump to start\n");
      fprintf(f, "\tgoto\tstart & 0x7FF | (reset_vec & not 0x7FF)\n\n");
    }
  }
  if (!mid_start.interrupt) fprintf(f, "\t; No interrupt routine\n");
  startLabel(f, powerup);
  fprintf(f, "\tpsect\tend_init\n");
  // Unlike on the baseline cores, the value is fetched by a call, so calibration can wait until
  // end_init and W need not be preserved from reset.
  if (isKOR14(ci) && ci->c_osccal != 0 && (dopt.runtime & RUNTIME_OSCCAL)) {
    uint32_t osccal = static_cast<uint32_t>(ci->c_osccal);
    uint32_t bank = chip_bankOf(ci, osccal);
    // The bank is selected before the call because retlw changes only W. The comparison saves a
    // redundant movlb; the bit instructions are filtered inside select_bank.
    if (!mid_movlb_core() || bank != mid_start.bank) selectBankOf(f, bank, false);
    // The exclusive or removes the bank part of the address, as the instruction holds only an
    // offset within the bank. With 0x90 and a bank floor of 0x80 the operand is 0x10.
    fprintf(f, "\tfcall\t___osccal_val\nmovwf\t0x%lX ^ 0x%X\n", static_cast<unsigned long>(osccal),
            chip_bankFloor(ci, osccal));
  }
  bankZeroAtEnd(f);
}

void softwareStack(FILE *f) {
  const char *registers = "\tfsr1l\tequ\t6\n\tfsr1h\tequ\t7\n\tglobal ___stacklo, ___stackhi\n";
  const char *psect = "\n\tpsect\tstack,class=STACK,space=2,noexec\n\tglobal ___sp,___int_sp\n";
  // Without known limits the symbols are still defined, with both bounds 0 and both pointers at
  // the same place.
  if (!mid_link.stack_known) {
    fprintf(f, "%s\t___stacklo\tequ\t0\n\t___stackhi\tequ\t0\n\n", registers);
    fprintf(f, "%s\t___sp:\n\t___int_sp:\n", psect);
    return;
  }
  uint32_t lo = mid_link.stack_lo, hi = mid_link.stack_hi;
  // The upper bound is inclusive, hence the extra one: 0x20 to 0x6F is 80 bytes.
  int total = static_cast<int>(hi + 1 - lo);
  StackSplit split;
  // Done before the reentrancy test, so messages about a bad stack size appear even when the split
  // itself is not used.
  split_stack_sizes(dopt.stack_text.c_str(), total, &split);
  fprintf(f, "\n;Initialize the stack pointer (FSR1)\n;Stack space: 0%Xh-0%Xh (%d bytes)\n\n", lo,
          hi, total);
  fprintf(f, "%s\t___stacklo\tequ\t0%Xh\n\t___stackhi\tequ\t0%Xh\n\n", registers, lo, hi);
  // Without reentrant functions there is nothing to divide, and both pointers start at the same
  // address.
  if (!feature_summary.reentrant) {
    fprintf(f, "%s\t___sp:\n\t___int_sp:\n\n", psect);
    return;
  }
  // ___int_sp lies split.main bytes above ___sp, so the main part must be reserved between the two
  // labels.
  fprintf(f, "%s\t___sp:\n\tds %d\n\n\t___int_sp:\n", psect, split.main);
  if (split.interrupt < 1)
    fprintf(f,
            "\t;No data stack will be allocated for the interrupt as no interrupt function was "
            "detected\n\n");
  else
    fprintf(f, "\tds %d\n\n", split.interrupt);
}

void startupEnhanced(FILE *f) {
  const chip_info *ci = drv.chip;
  fprintf(f, "\tSTATUS\tequ\t3\n\tBSR\tequ\t8\n\tPCLATH\tequ\t0Ah\n");
  if (dopt.runtime & RUNTIME_FLP)
    fprintf(f, "\tGLOBAL\t_HAS_FUNCTIONLEVELPROF_\n\t_HAS_FUNCTIONLEVELPROF_\tequ\t1\n");
  fprintf(
      f,
      "\tpsect\teeprom_data,class=EEDATA,delta=2,space=3,noexec\n\tpsect\tstrings,class=CODE,"
      "delta=2,reloc=256\n\tpsect\tintentry,class=CODE,delta=2\n\tpsect\tfunctab,class=ENTRY,"
      "delta=2\n%s\tpsect\tinit,class=CODE,delta=2\n\tpsect\tcinit,class=CODE,delta=2\n\tpsect"
      "\ttext,class=CODE,delta=2\n\tpsect\tend_init,class=CODE,delta=2\n\tpsect\tclrtext,class="
      "CODE,delta=2\n\tINDF0\tset\t0\n\tINDF1\tset\t1\n\tPCL\tset\t2\n\tSTATUS\tset\t3\n\tFSR0L"
      "\tset\t4\n\tFSR0H\tset\t5\n\tFSR1L\tset\t6\n\tFSR1H\tset\t7\n\tBSR\tset\t8\n\tWREG\tset\t9"
      "\n\tPCLATH\tset\t10\n\tINTCON\tset\t11\n\n",
      kIntlevels);
  fprintf(f, "\tpsect\treset_vec\nreset_vec:\n");
  debuggerNop(f);
  if (dopt.errata & ERRATA_CLOCKSW) {
    fprintf(f,
            "\t; CLOCKSW errata - PC becomes invalid when restoring from an interrupt during a "
            "BRA or BRW instruction\n");
    // OSCCON is addressed by its low seven bits, which reach the register only while its bank is
    // selected.
    selectBankOf(f, chip_bankOf(ci, static_cast<uint32_t>(ci->c_osccon)), true);
    fprintf(f, "\tOSCCON\tequ\t0%lXh\n\tbsf\t(OSCCON)&07Fh,6\n\n",
            static_cast<unsigned long>(ci->c_osccon));
  }
  mid_start.interrupt = hasCode("intentry");
  bool powerup = hasCode("powerup");
  if (powerup) {
    // ljmp sets the page bits itself, so the target needs no masking as it does with a plain goto.
    // Both branches jump; nothing falls through to start on this core.
    fprintf(f, "%s\tljmp\tpowerup\n\n", kPowerup);
  } else {
    fprintf(f, "\t; No powerup routine\n\tglobal start\n\n; jump to start\n\tljmp\tstart\n");
  }
  if (!mid_start.interrupt) fprintf(f, "\t; No interrupt routine\n");
  startLabel(f, powerup);
  // This switches to the stack psect, so end_init must be named again before further instructions
  // are written. It also needs mid_start.interrupt, which was set above.
  softwareStack(f);
  fprintf(f, "\tpsect\tend_init\n");
  bankZeroAtEnd(f);
}

// A decimal number and nothing else.
bool decimal(const std::string &text, int *value) {
  // Nine digits keep the value within an int, and so also the sum of the two sizes that the caller
  // adds. Signs and spaces are refused by the digit test.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (!isdigit(static_cast<unsigned char>(c))) return false;
  *value = atoi(text.c_str());
  return true;
}

}  // namespace

// Bits 5 and 6 of the register form the bank number, with bit 5 the lower. An instruction is
// written only for a bit that differs from the tracked one, or for both when forced: going from
// bank 3 to bank 1 takes one bcf of bit 6, from bank 2 to bank 1 a bsf of bit 5 and a bcf of bit
// 6. Other numbers write nothing but are still recorded as the bank.
void select_bank(FILE *f, uint32_t bank, bool force) {
  const char *reg = drv.chip ? bankRegister() : "STATUS";
  int b = static_cast<int>(bank);
  bool unknown = mid_start.bank == kUnknownBank;
  auto line = [&](const char *op, int bit) {
    fprintf(f, "\t%s\t%s,%d\t\t;select bank %d\n", op, reg, bit, b);
  };
  switch (bank) {
    case 0:
      // When the current bits are not known, one clrf does the work of two bcf.
      if (force || unknown) {
        fprintf(f, "\tclrf\t%s\t\t;select bank %d\n", reg, b);
      } else {
        if (mid_start.bit5) line("bcf", 5);
        if (mid_start.bit6) line("bcf", 6);
      }
      mid_start.bit5 = mid_start.bit6 = false;
      break;
    case 1:
      if (force || !mid_start.bit5) line("bsf", 5);
      if (force || mid_start.bit6) line("bcf", 6);
      mid_start.bit5 = true;
      mid_start.bit6 = false;
      break;
    case 2:
      if (force || mid_start.bit5) line("bcf", 5);
      if (force || !mid_start.bit6) line("bsf", 6);
      mid_start.bit5 = false;
      mid_start.bit6 = true;
      break;
    case 3:
      if (force || !mid_start.bit5) line("bsf", 5);
      if (force || !mid_start.bit6) line("bsf", 6);
      mid_start.bit5 = mid_start.bit6 = true;
      break;
    // Numbers 240 to 243 are not direct banks. They stand for indirect banks 0 to 3 and touch only
    // bit 7, which chooses between the lower and the upper pair.
    case 240:
    case 241:
      if (force || mid_start.bit7) fprintf(f, "\tbcf\t%s,7\t\t;select indirect bank 0/1\n", reg);
      mid_start.bit7 = false;
      break;
    case 242:
    case 243:
      if (force || !mid_start.bit7) fprintf(f, "\tbsf\t%s,7\t\t;select indirect bank 2/3\n", reg);
      mid_start.bit7 = true;
      break;
    default:
      break;
  }
  mid_start.bank = bank;
}

// The text is the main size and the interrupt size separated by a colon, each a decimal number,
// "auto" or empty. Null or empty text means both are automatic. The parts left automatic share
// what the given ones leave of total.
void split_stack_sizes(const char *text, int total, StackSplit *result) {
  std::string all = text ? text : "";
  int sizes[2] = {0, 0};
  bool given[2] = {false, false};
  int sum = 0, counted = 0;
  bool allAuto = true;
  size_t pos = 0;
  for (int field = 0; !all.empty() && pos <= all.size(); ++field) {
    size_t colon = all.find(':', pos);
    std::string word =
        all.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
    // One past the end stops the loop after the last word. A trailing colon leaves pos equal to
    // the size instead, so "80:" still yields an empty second field.
    pos = colon == std::string::npos ? all.size() + 1 : colon + 1;
    if (field >= 2) {
      alert_msg(msg::too_many_stack_size_specifiers);
      continue;
    }
    if (word.empty() || word == "auto") continue;
    allAuto = false;
    int value = 0;
    if (!decimal(word, &value)) {
      // A word that cannot be read gets an automatic share, but allAuto is already false, so the
      // shortcut that gives everything to main is not taken.
      alert_msg(msg::unrecognized_stack_size_in, word.c_str(), all.c_str());
      continue;
    }
    sizes[field] = value;
    given[field] = true;
    sum += value;
    ++counted;
    // The message does not discard the size; it is still set aside for the interrupt.
    if (field == 1 && !mid_start.interrupt)
      alert_msg(msg::stack_size_specified_for_non_existent, "");
  }
  // Requests that do not fit are replaced by two halves, with the odd byte going to main: 81
  // becomes 41 and 40.
  if (sum > total) {
    alert_msg(msg::stack_size_specified_is_greater_than, sum, total);
    if (!allAuto) {
      result->main = total / 2 + total % 2;
      result->interrupt = total / 2;
      return;
    }
    given[0] = given[1] = false;
    sum = counted = 0;
  }
  // With no interrupt routine and no request, main gets the whole stack.
  if (allAuto && !mid_start.interrupt) {
    result->main = total;
    result->interrupt = 0;
    return;
  }
  // With 80 bytes, "20:auto" leaves one open part and a share of 60. If both sizes are given, the
  // share is 0 and bytes beyond their sum stay unassigned.
  int open = 2 - counted;
  int share = open ? (total - sum) / open : 0;
  int main = given[0] ? sizes[0] : share;
  int interrupt = given[1] ? sizes[1] : share;
  int left = total - main - interrupt;
  // A remainder from the division arises only when both parts are open, and goes to main: 81 gives
  // shares of 40 and then 41 for main.
  if (!given[0])
    main += left;
  else if (!given[1])
    interrupt += left;
  result->main = main;
  result->interrupt = interrupt;
}

// The writer for the core ends with the end_init psect open and bank 0 selected, and the final
// ljmp is placed there. A line added after the switch therefore lands in end_init.
void tgt_write_startup(FILE *f, bool) {
  const chip_info *ci = drv.chip;
  // Each start-up source is a program of its own: its first bank selection
  // knows nothing of the bank the other link's source left selected.
  mid_start.bank = kUnknownBank;
  mid_start.bit5 = mid_start.bit6 = mid_start.bit7 = false;
  fprintf(f, "\tprocessor\t%s\n\n", ci->c_name);
  fprintf(f, "%s", kPsectHeader);
  // tgt_config_word names these psects without flags, so it relies on the class and space declared
  // here.
  if (dopt.pragmaconfig & PRAGMACONFIG_DRIVER)
    fprintf(f,
            "\tpsect\tconfig,class=CONFIG,delta=2,space=%d,noexec\n\tpsect\tidloc,class=IDLOC,"
            "delta=2,space=%d,noexec\n",
            4, 5);
  if (dopt.checksum)
    fprintf(f,
            "\tPSECT\tchecksum,class=CODE,space=0,noexec\n\tGLOBAL\t__checksum0\n__checksum0:\n\n");
  if (dopt.serial)
    fprintf(f, "\tPSECT\tserial,class=CODE,space=0,noexec\n\tGLOBAL\t__serial0\n__serial0:\n\n");
  switch (mid_core()) {
    case MidCore::Enhanced:
      startupEnhanced(f);
      break;
    case MidCore::Baseline:
      startupBaseline(f);
      break;
    case MidCore::Midrange:
      startupMidrange(f);
      break;
    case MidCore::None:
      break;
  }
  fprintf(f,
          "\tglobal start_initialization\n\tljmp start_initialization\t;jump to C runtime clear & "
          "initialization\n");
}

// A configuration word at its offset in the config psect, an ID location
// in the idloc psect.
void tgt_config_word(FILE *f, uint64_t address, uint64_t, uint64_t value) {
  const chip_info *ci = drv.chip;
  const mem_range *ranges[] = {&ci->c_config, &ci->c_idloc};
  const char *names[] = {"config", "idloc"};
  for (int i = 0; i < 2; ++i) {
    const mem_range *r = ranges[i];
    // A range with both ends 0 counts as absent, which keeps address 0 from matching it. Both ends
    // are inclusive.
    if ((r->lo != 0 || r->hi != 0) && address >= r->lo && address <= r->hi) {
      // org counts from the start of the psect, not from address 0: a word at 0x8008 in a range
      // that starts at 0x8007 is written at offset 1.
      fprintf(f, "\tpsect\t%s\n\t\torg 0x%llX\n\t\tdw 0x%llX\n", names[i],
              static_cast<unsigned long long>(address - r->lo),
              static_cast<unsigned long long>(value));
      return;
    }
  }
  DB_ASSERT(!"configuration word in the CONFIG or IDLOC range");
}

// No padding is written between configuration words, as org places each one; a call here is a
// programming error.
void tgt_config_blank(FILE *, uint64_t) { DB_ASSERT(!"padding of a configuration unit"); }
