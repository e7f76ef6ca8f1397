// What the test tools need of a simulated machine, whatever its core: how
// a run stops, the linker's symbol files, the installation's chip
// information, and SimMachine, a device of one core family loaded with a
// program.  Each family keeps its state and decoder in a record of its own
// (KOR18: Sim in kor18sim.h; the baseline and mid-range cores: MidSim in
// midsim.h) and answers SimMachine's calls.
#ifndef ZV_SIMMACHINE_H
#define ZV_SIMMACHINE_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

enum class SimStop {
  None,            // still running
  Sleep,           // a sleep instruction
  SelfLoop,        // a branch or goto to itself, with no interrupt to come
  ReturnFromTop,   // a return while the return stack was empty
  Restart,         // a jump back to the reset address (with --restart-ends)
  ResetInstr,      // a reset instruction
  StackOverflow,   // a push onto a full return stack
  StackUnderflow,  // a pop, or a retfie, from an empty return stack
  BadInstruction,  // an instruction word that decodes to nothing
  Unsupported,     // an instruction the simulator does not model
  NeedsExtended,   // an extended instruction in standard mode
  BadRead,         // a read of an unimplemented data address
  BadWrite,        // a write to an unimplemented data address
  MoveToPc,        // a move whose destination is PCL, TOSL, TOSH or TOSU
  NoVector,        // an interrupt through the table from a source without entry
  PcOutOfRange,    // execution left program memory
  Timeout,         // the cycle limit was reached
};

// Whether a stop is a normal end of a program (sleep, endless loop, return
// from the top).
bool sim_stoppedNormally(SimStop stop);

// The texts of the stops, in the words of the core that stopped: sf_at
// the instruction's address ("0x000016"), sf_name its mnemonic, sf_word
// its first word, sf_data the data address reached, sf_pushed the return
// address an overflowing push tried, sf_reg the register a move named.
struct SimStopFacts {
  SimStop sf_stop = SimStop::None;
  std::string sf_at;
  std::string sf_name;
  std::string sf_word;
  std::string sf_data;
  std::string sf_pushed;
  std::string sf_reg;
  unsigned sf_depth = 0;  // levels of the return stack
};

// The stop as one line ("sleep at 0x000016").
std::string sim_describeStop(const SimStopFacts &facts);

// A scheduled interrupt request: at cycle e_cycle the bit e_bit of the
// register at e_addr is set.
struct SimEvent {
  uint64_t e_cycle;
  uint32_t e_addr;
  uint8_t e_bit;
};

// Puts a request into a list kept in cycle order (after those of the
// same cycle).
void sim_schedule(std::vector<SimEvent> &events, const SimEvent &event);

// A named data-memory register of a device.
struct SimReg {
  const char *rg_name;
  uint32_t rg_addr;
};

// An address range (both ends included).
struct SimRange {
  uint32_t rn_lo;
  uint32_t rn_hi;
};

// ---------------------------------------------------------------------------
// Symbol files of the linker

// Reads the global symbols of a linker symbol file (the plain "%4.4X %s"
// form, or the extended form with load adjustment, class and space) into
// name -> value.  Answers false when the file cannot be read.
bool sim_readSymbols(const std::string &path, std::map<std::string, uint32_t> &symbols,
                     std::string &error);
void sim_parseSymbols(const std::string &text, std::map<std::string, uint32_t> &symbols);

// ---------------------------------------------------------------------------
// Chip information of the installation

// One device section of a chip information file (korc-18.ini, korc.ini): the first
// value of each key, the special function registers by name (names in
// upper case), and every data address a register of the file occupies (a
// register of width w takes w / 8 bytes from its address).
struct SimChipSection {
  std::map<std::string, std::string> cs_keys;
  std::map<std::string, uint32_t> cs_sfrs;
  std::set<uint32_t> cs_sfrBytes;
};

// Reads every device section of a chip information file, by device name in
// upper case.  Answers false when the file cannot be read.
bool sim_readChipInfo(const std::string &path, std::map<std::string, SimChipSection> &sections,
                      std::string &error);
void sim_parseChipInfo(const std::string &text, std::map<std::string, SimChipSection> &sections);

// ---------------------------------------------------------------------------
// Machines

class SimMachine {
 public:
  virtual ~SimMachine() = default;
  // The device's name as the simulator spells it.
  virtual std::string chipName() const = 0;
  // Size of the data address space.
  virtual uint32_t dataSize() const = 0;
  virtual bool loadHexFile(const std::string &path, std::string &error) = 0;
  // Checks the device model against the device's section of the chip
  // information and makes its registers known by name; answers the first
  // difference, or an empty text.
  virtual std::string useChipInfo(const SimChipSection &section) = 0;
  // A register by name (any case), or nullopt.
  virtual std::optional<uint32_t> regAddress(const std::string &name) const = 0;
  // Schedules the setting of a flag bit at a cycle.
  virtual void raiseAt(uint64_t cycle, uint32_t addr, unsigned bit) = 0;
  // The byte general-purpose RAM holds after the next reset.
  virtual void setRamFill(uint8_t fill) = 0;
  // Power-on reset; scheduled requests stay.
  virtual void reset() = 0;
  // One line per instruction to out while running (nullptr: none).
  virtual void setTrace(std::ostream *out) = 0;
  // Whether a jump back to the reset address, or to `start` (the start-up
  // code's entry, which an interrupt vector moves away from the reset
  // address) after a jump to `main`, ends the run normally (the mid-range
  // main function ends so); the KOR18 machine has no such end.
  virtual void setRestartEnds(bool on, uint32_t start, uint32_t main) = 0;
  // Runs until a stop or the cycle limit (SimStop::Timeout).
  virtual SimStop run(uint64_t maxCycles) = 0;
  // The last stop as one line ("sleep at 0x00001C").
  virtual std::string stopText() const = 0;
  virtual uint64_t cycles() const = 0;
  // Data memory as the program sees it, without side effects of reading.
  virtual uint8_t readData(uint32_t addr) const = 0;
};

// A machine for a chip of any family the simulator models (any case), or
// nullptr.
std::unique_ptr<SimMachine> sim_makeMachine(const std::string &chip);
// The chips of all families, separated by blanks.
std::string sim_machineChipNames();

#endif
