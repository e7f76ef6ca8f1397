// The baseline and mid-range test simulator: runs a linked program (an
// Intel HEX image, word N at bytes 2N and 2N+1) on a model of one device
// with a 12-bit core (KOR12 and its enhanced variants KOR12E, KOR12IE) or
// a 14-bit core (KOR14, and the enhanced KOR14E and KOR14EX).
//
// The decoder is written from the instruction word layouts alone and shares
// nothing with the assembler or the code generator, so that they check each
// other.  The flag, cycle and interrupt behaviour it follows is described in
// tests/sim/README.md.
//
// Use:
//   MidSim sim;
//   mid_init(sim, mid_findDevice("16F2A08"));
//   mid_loadHexFile(sim, "prog.hex", error);
//   mid_reset(sim);
//   mid_run(sim, 1000000);
//   mid_readData(sim, address);
#ifndef ZV_MIDSIM_H
#define ZV_MIDSIM_H

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "simmachine.h"

// ---------------------------------------------------------------------------
// Devices

enum class MidArch : uint8_t { Kor12, Kor12E, Kor12IE, Kor14, Kor14E, Kor14EX };

// Data addresses ma_lo..ma_hi are the same bytes as those from ma_home on
// (mirrored SFRs, common RAM).
struct MidAlias {
  uint32_t ma_lo;
  uint32_t ma_hi;
  uint32_t ma_home;
};

// A register's value after a power-on reset, where it is not 0.
struct MidResetValue {
  uint32_t rv_addr;
  uint8_t rv_value;
};

// An interrupt source: a flag bit and an enable bit.  It interrupts when
// both are set and GIE is, and a peripheral source needs PEIE as well.
struct MidIrqSource {
  std::string mq_name;  // e.g. "TMR0", "PIR1,0"
  uint32_t mq_flagAddr;
  uint8_t mq_flagBit;
  uint32_t mq_enableAddr;
  uint8_t mq_enableBit;
  bool mq_peripheral;
};

struct MidDevice {
  const char *md_name;
  MidArch md_arch;
  uint32_t md_progWords;   // program memory in words
  uint32_t md_pageWords;   // words a goto reaches within a page
  uint32_t md_bankSize;    // data addresses per bank
  uint32_t md_banks;       // data banks
  uint32_t md_stackDepth;  // levels of the return stack
  // General-purpose RAM, home copies only (what --fill fills).
  std::vector<SimRange> md_ram;
  // Banked data addresses where the device has nothing; every other
  // address below md_banks * md_bankSize is implemented.
  std::vector<SimRange> md_unimplemented;
  std::vector<MidAlias> md_aliases;
  // Word addresses beyond program memory that a HEX file may fill: ID
  // locations, device ID, configuration words, EEPROM image.
  std::vector<SimRange> md_otherMem;
  uint32_t md_linearBase;       // start of linear data memory (enhanced), or 0
  uint8_t md_statusMask;        // the STATUS bits the core implements
  std::vector<SimReg> md_regs;  // named registers beyond the core registers
  std::vector<MidResetValue> md_resetValues;
  std::vector<MidIrqSource> md_sources;
};

// The device with that name (any case), or nullptr.
const MidDevice *mid_findDevice(const std::string &name);
// The names of all built-in devices, separated by blanks.
std::string mid_deviceNames();

// Which family a core belongs to: 12-bit words; the enhanced 14-bit cores.
inline bool mid_isBaseline(MidArch arch) {
  return arch == MidArch::Kor12 || arch == MidArch::Kor12E || arch == MidArch::Kor12IE;
}
inline bool mid_isEnhanced(MidArch arch) {
  return arch == MidArch::Kor14E || arch == MidArch::Kor14EX;
}

// Core register addresses (bank 0 copies).
enum MidCoreReg : uint32_t {
  MR_INDF = 0x00,  // INDF0 on the enhanced cores
  MR_INDF1 = 0x01,
  MR_TMR0 = 0x01,  // mid-range and baseline
  MR_PCL = 0x02,
  MR_STATUS = 0x03,
  MR_FSR = 0x04,  // FSR0L on the enhanced cores
  MR_FSR0H = 0x05,
  MR_FSR1L = 0x06,
  MR_FSR1H = 0x07,
  MR_BSR = 0x08,
  MR_WREG = 0x09,
  MR_PCLATH = 0x0A,
  MR_INTCON = 0x0B,
  // The enhanced cores' bank 31: the shadow registers and the stack.
  MR_STATUS_SHAD = 0xFE4,
  MR_WREG_SHAD = 0xFE5,
  MR_BSR_SHAD = 0xFE6,
  MR_PCLATH_SHAD = 0xFE7,
  MR_FSR0L_SHAD = 0xFE8,
  MR_FSR0H_SHAD = 0xFE9,
  MR_FSR1L_SHAD = 0xFEA,
  MR_FSR1H_SHAD = 0xFEB,
  MR_STKPTR = 0xFED,
  MR_TOSL = 0xFEE,
  MR_TOSH = 0xFEF,
};

// STATUS and INTCON bits.
enum : uint8_t {
  MS_C = 0x01,
  MS_DC = 0x02,
  MS_Z = 0x04,
  MS_PD = 0x08,
  MS_TO = 0x10,
  MS_RP0 = 0x20,  // PA0 on the baseline
  MS_RP1 = 0x40,  // PA1 on the baseline
  MS_IRP = 0x80,
  MI_PEIE = 0x40,
  MI_GIE = 0x80,
};

// ---------------------------------------------------------------------------
// Simulation state

// An instruction of program memory decoded once (index of the decoder's
// row, or none), again after the program changes.
struct MidInst {
  uint8_t mi_row;
};

// One simulated device: its memories, registers, return stack, cycle count
// and how the last step ended.
struct MidSim {
  const MidDevice *m_dev = nullptr;
  std::vector<uint16_t> m_prog;            // program memory, words
  std::map<uint32_t, uint8_t> m_otherMem;  // HEX bytes beyond program memory, by byte address
  std::vector<uint8_t> m_data;             // data memory by home address
  std::vector<uint16_t> m_home;            // banked address -> home address, or midNoHome
  std::vector<uint8_t> m_attr;             // MidDataAttr bits by home address
  const std::vector<uint8_t> *m_decode = nullptr;  // word -> decoder row
  std::vector<MidInst> m_code;                     // program memory decoded
  bool m_codeStale = true;
  uint32_t m_pc = 0;  // word address of the next instruction
  uint8_t m_w = 0;
  uint8_t m_bsr = 0;              // enhanced cores and KOR12E, KOR12IE
  uint8_t m_option = 0xFF;        // baseline OPTION (no data address)
  uint8_t m_tris = 0xFF;          // baseline TRIS of the port
  std::vector<uint32_t> m_stack;  // return stack, m_stack[1..depth]
  unsigned m_sp = 0;              // levels in use
  uint64_t m_cycles = 0;
  std::vector<SimEvent> m_events;              // pending requests, by cycle
  bool m_irqDirty = true;                      // a register that decides interrupts changed
  const MidIrqSource *m_irqOpen = nullptr;     // the request an interrupt would be taken for
  std::map<std::string, uint32_t> m_chipRegs;  // SFRs of the chip information, by name
  uint8_t m_ramFill = 0x5A;                    // RAM after reset
  std::ostream *m_trace = nullptr;
  // A jump to address 0, or to m_restartAt once a jump reached m_mainAt,
  // ends the run normally.
  bool m_restartEnds = false;
  uint32_t m_restartAt = 0, m_mainAt = 0;
  bool m_mainEntered = false;
  SimStop m_stop = SimStop::None;
  uint32_t m_stopPc = 0;
  uint16_t m_stopWord = 0;
  uint32_t m_stopAddr = 0;  // the data address reached, or the value pushed
};

enum MidDataAttr : uint8_t {
  MA_Special = 0x01,  // a register with side effects or a write mask
  MA_Watched = 0x02,  // a register that decides whether an interrupt is taken
};

constexpr uint16_t midNoHome = 0xFFFF;

// Sets up a simulation of the device: program memory erased (on the
// baseline the last word holds the factory calibration load), the data
// address map.  Nothing runs until mid_reset.
void mid_init(MidSim &sim, const MidDevice *dev);

// The word the baseline's last location holds from the factory: a movlw of
// the oscillator calibration value.
constexpr uint16_t midCalibrationWord = 0xC70;

bool mid_loadHexText(MidSim &sim, const std::string &text, std::string &error);
bool mid_loadHexFile(MidSim &sim, const std::string &path, std::string &error);
// Places instruction words from a word address.
void mid_loadWords(MidSim &sim, uint32_t addr, const std::vector<uint16_t> &words);

// Power-on reset: PC at the reset vector (0; on the baseline the last word,
// from where it wraps to 0), empty stack, SFRs at their reset values, RAM
// filled with m_ramFill.  Scheduled requests stay.
void mid_reset(MidSim &sim);

// Executes one instruction, or enters one interrupt.  An instruction that
// faults leaves the PC on itself, its cycles uncounted and no result
// stored; m_stopAddr names the address.
SimStop mid_step(MidSim &sim);
SimStop mid_run(MidSim &sim, uint64_t maxCycles);
std::string mid_stopText(const MidSim &sim);

// Data memory as the program sees it, by banked address (on the enhanced
// cores also linear and program-memory addresses of the FSR space), without
// side effects; an unimplemented address reads 0 and ignores writes.
uint8_t mid_readData(const MidSim &sim, uint32_t addr);
void mid_writeData(MidSim &sim, uint32_t addr, uint8_t value);
// Size of the data address space as mid_readData takes it (a power of 2).
uint32_t mid_dataSize(const MidDevice &dev);

std::optional<uint32_t> mid_regAddress(const MidSim &sim, const std::string &name);
void mid_raiseAt(MidSim &sim, uint64_t cycle, uint32_t addr, unsigned bit);
std::string mid_disassemble(const MidSim &sim, uint32_t addr);

// The core registers of the device's architecture, by the names of the
// chip information (bank 0 addresses).
std::vector<SimReg> mid_coreRegs(const MidDevice &dev);

// Compares the device model with its section of the chip information
// (korc.ini): architecture, memory sizes, banks, stack depth, the RAM, the
// core registers; answers the first difference, or an empty text.
std::string mid_checkChipInfo(const MidDevice &dev, const SimChipSection &section);
// Makes the section's registers known by name and marks unimplemented every
// address outside RAM that neither a register of the file nor a core
// register occupies, directly or as a mirror.
void mid_useChipInfo(MidSim &sim, const SimChipSection &section);

#endif
