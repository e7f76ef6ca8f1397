// The KOR18 test simulator: runs a linked program (an Intel HEX image) on a
// model of one KOR18 device, so that the tests can compare what compiled
// code computes with what the host computes for the same C.
//
// The decoding is written from the instruction word layouts alone; nothing
// is shared with the assembler, so that the two check each other.
//
// Use:
//   Sim sim;
//   sim_init(sim, sim_findDevice("18F2A64"));
//   sim_loadHexFile(sim, "prog.hex", error);
//   sim_reset(sim);
//   sim_run(sim, 1000000);
//   sim_readData(sim, address);
#ifndef ZV_KOR18SIM_H
#define ZV_KOR18SIM_H

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "simmachine.h"

// ---------------------------------------------------------------------------
// Devices

// An interrupt source: a flag bit, an enable bit and a priority bit in data
// memory.  The source interrupts when both its flag and its enable bit are
// set and the global enables let it through.
struct SimIrqSource {
  std::string iq_name;       // e.g. "INT0", "TMR0"
  uint32_t iq_flagAddr = 0;  // register holding the flag bit (e.g. INT0IF)
  uint8_t iq_flagBit = 0;
  uint32_t iq_enableAddr = 0;  // register holding the enable bit (e.g. INT0IE)
  uint8_t iq_enableBit = 0;
  uint32_t iq_prioAddr = 0;    // register holding the priority bit (set: high);
  uint8_t iq_prioBit = 0;      // 0 as address: the source is always high priority
  bool iq_peripheral = false;  // needs PEIE as well while priorities are off
  int iq_irq = -1;             // entry of the vector table, -1 for none
};

// One device of the built-in table.
struct SimDevice {
  const char *d_name;
  uint32_t d_progSize;               // program memory in bytes
  uint32_t d_ramLast;                // last general-purpose RAM address
  uint32_t d_sfrFirst;               // first SFR address
  uint32_t d_dataSize;               // size of the data address space
  uint32_t d_accessSplit;            // first access-bank offset that maps to the SFRs
  uint32_t d_sfrBank;                // address of the bank that holds the access SFRs
  uint8_t d_bsrMask;                 // implemented bank-select bits
  bool d_extData;                    // 14-bit data addresses: movffl, wide lfsr, 6-bit movlb
  uint32_t d_stackDepth;             // levels of the return stack
  std::vector<SimRange> d_otherMem;  // ID, configuration, device ID, EEPROM image
  // Configuration bit that turns the extended instruction set on (address 0:
  // the device has none).
  uint32_t d_xinstAddr;
  uint8_t d_xinstBit;
  // Vector table (d_ivtBaseL 0: two fixed vectors at 0x08 and 0x18).
  uint32_t d_ivtBaseL;    // IVTBASEL; IVTBASEH and IVTBASEU follow it
  uint32_t d_ivtReset;    // the base after reset
  uint32_t d_mvecenAddr;  // configuration bit that selects the table
  uint8_t d_mvecenBit;
  uint32_t d_statAddr;  // register of the bits that show the level in service
  uint8_t d_statHighBit;
  uint8_t d_statLowBit;
  std::vector<SimReg> d_regs;  // registers known by name, beyond the core registers
  std::vector<SimIrqSource> d_sources;
};

// The device with that name (any case), or nullptr.
const SimDevice *sim_findDevice(const std::string &name);
// The names of all built-in devices, separated by blanks.
std::string sim_deviceNames();

// ---------------------------------------------------------------------------
// Simulation state

// W, STATUS and BSR as saved by an interrupt or a fast call; on a device
// with a vector table an interrupt also saves the registers of
// sim_contextRegs, in that order.
struct SimShadow {
  uint8_t sh_w = 0;
  uint8_t sh_status = 0;
  uint8_t sh_bsr = 0;
  uint8_t sh_context[10] = {};
};

// What a data address is to the simulator: one byte of these bits per
// address (Sim::s_dataAttr).  sim_run's fast path hands every access to an
// address with any bit set to the full model.
enum SimDataAttr : uint8_t {
  DA_Unimplemented = 0x01,  // nothing there on the device: an access stops the run
  DA_Special = 0x02,        // a register with side effects or a write mask
  DA_Watched = 0x04,        // a register that decides whether an interrupt is taken
};

// An instruction of program memory as sim_run's fast path sees it: made
// from the words once, again after the program or the mode changes.
struct SimInst {
  uint8_t i_kind;    // how the fast path runs it; 0: by a full step
  uint8_t i_op;      // what it does (the decoder's operation)
  uint8_t i_words;   // words it takes, as a skip over it counts them
  uint8_t i_status;  // STATUS bits it writes
  uint16_t i_word;   // its first word
  uint16_t i_addr;   // an access-bank operand: its data address
};

struct Sim {
  const SimDevice *s_dev = nullptr;
  std::vector<uint8_t> s_prog;                     // program memory, erased 0xFF
  std::map<uint32_t, uint8_t> s_otherMem;          // HEX bytes outside program memory
  std::vector<uint8_t> s_data;                     // data memory
  const std::vector<uint8_t> *s_decode = nullptr;  // word -> row of the decoder table
  uint32_t s_pc = 0;                               // byte address of the next instruction
  std::vector<uint32_t> s_stack;                   // return stack, s_stack[1..depth]
  unsigned s_sp = 0;                               // STKPTR: levels in use
  uint8_t s_stkFlags = 0;                          // STKFUL (0x80), STKUNF (0x40)
  SimShadow s_shadow[3];                           // fast call, low and high level
  uint64_t s_cycles = 0;
  std::vector<SimEvent> s_events;              // pending requests, by cycle
  std::map<std::string, uint32_t> s_chipRegs;  // SFRs of the chip information, by name
  std::vector<SimIrqSource> s_sources;         // the device's sources, and added ones
  std::optional<bool> s_xinstSet;              // extended set on/off, else from the HEX
  std::optional<bool> s_mvecSet;               // vector table on/off, else from the HEX
  bool s_xinst = false;                        // the extended set is on
  bool s_mvec = false;                         // interrupts go through the table
  uint8_t s_ramFill = 0x5A;                    // RAM after reset: not 0, so that a variable
                                               // the start-up code fails to clear shows
  std::ostream *s_trace = nullptr;             // one line per instruction when set
  std::vector<SimInst> s_code;                 // program memory decoded, one entry a word
  bool s_codeStale = true;                     // the program or the mode changed since
  std::vector<uint8_t> s_dataAttr;             // SimDataAttr bits of every data address
  size_t s_codeSources = 0;                    // interrupt sources when s_code was made
  SimStop s_stop = SimStop::None;              // how the last step ended
  uint32_t s_stopPc = 0;                       // address of the instruction that stopped
  uint16_t s_stopWord = 0;                     // its first word
  uint32_t s_stopAddr = 0;                     // the address the stop names: the data
                                               // address reached, or the value pushed
};

// Sets up a simulation of the device: program memory erased, the device's
// interrupt sources, the data addresses the device model leaves
// unimplemented (between general-purpose RAM and the SFRs).  Nothing runs
// until sim_reset.
void sim_init(Sim &sim, const SimDevice *dev);

// Loads an Intel HEX image (record types 00, 01, 02, 03, 04, 05) over the
// program memory.  On failure answers false with "line N: what" in error;
// data before the faulty record has been loaded.
bool sim_loadHexText(Sim &sim, const std::string &text, std::string &error);
bool sim_loadHexFile(Sim &sim, const std::string &path, std::string &error);

// Places instruction words (least significant byte first) from a byte
// address.  Code that changes s_prog otherwise sets s_codeStale.
void sim_loadWords(Sim &sim, uint32_t addr, const std::vector<uint16_t> &words);

// Power-on reset: PC 0, empty stack, SFRs at their reset values, RAM filled
// with s_ramFill, the extended set and the vector table chosen from the
// configuration bytes (or s_xinstSet, s_mvecSet).  Scheduled requests stay.
void sim_reset(Sim &sim);

// Executes one instruction, or enters one interrupt.  Answers the stop, or
// SimStop::None.  An instruction that faults (an access of an unimplemented
// data address, a return-stack overflow or underflow, an extended
// instruction in standard mode, a move to PCL or TOS) leaves the PC on
// itself and its cycles uncounted; s_stopAddr names the address.
SimStop sim_step(Sim &sim);

// Runs until a stop, or until maxCycles cycles have been counted
// (SimStop::Timeout).
SimStop sim_run(Sim &sim, uint64_t maxCycles);

// What the last stop was, as one line ("sleep at 0x00001C").
std::string sim_stopText(const Sim &sim);

// Data memory as the program sees it, without the side effects of reading
// (PCL, the indirect registers); TOS, STKPTR and PCL answer the stack and PC.
// An unimplemented address reads 0 and ignores writes here: only the
// program's own accesses of it stop a run.
uint8_t sim_readData(const Sim &sim, uint32_t addr);
void sim_writeData(Sim &sim, uint32_t addr, uint8_t value);

// A program-space byte (program memory, or a HEX byte beyond it; 0 elsewhere).
uint8_t sim_readProg(const Sim &sim, uint32_t addr);

// The address of a register named as in the device files (any case): a
// core register, a register of the device's built-in model, or one of the
// chip information given with sim_useChipInfo; else nullopt.
std::optional<uint32_t> sim_regAddress(const Sim &sim, const std::string &name);

// Schedules the setting of a flag bit at a cycle.
void sim_raiseAt(Sim &sim, uint64_t cycle, uint32_t addr, unsigned bit);

// The instruction at a program address as text ("addwf 0x20, f, b").
std::string sim_disassemble(const Sim &sim, uint32_t addr);

// ---------------------------------------------------------------------------
// Chip information of the installation (the file's reader: simmachine.h)

// Compares the simulator's model of a device with its chip information:
// memory sizes, the access-bank split, the SFR area, the bank-select bits,
// the stack depth and the address of every core register the file names.
// Answers the first difference as text, or an empty text.
std::string sim_checkChipInfo(const SimDevice &dev, const SimChipSection &section);

// Makes the device's registers of its chip information known by name to
// sim_regAddress (after the core registers), and marks unimplemented every
// address of the SFR area that no register of the file occupies (the core
// registers stay).  A section without registers leaves the SFR area as it
// is.
void sim_useChipInfo(Sim &sim, const SimChipSection &section);

#endif
