// The machines of the simulated core families behind SimMachine: KOR18,
// and the baseline and mid-range cores.
#include "kor18sim.h"
#include "midsim.h"

#include <algorithm>

namespace {

// Puts two simulator cores behind the one SimMachine interface. sim_makeMachine looks the chip
// name up and builds the adapter of the matching family; the adapter holds that family's state
// record, initializes it in its constructor and forwards calls to the sim_ or mid_ functions. Two
// helpers here do not depend on a core: sim_schedule keeps an event list in cycle order, and
// sim_describeStop words a stop from facts given as text.
class Kor18Machine : public SimMachine {
 public:
  // dev must stay valid as long as the machine, since later calls read it through s_dev;
  // sim_findDevice answers a pointer into a static table, which meets this.
  explicit Kor18Machine(const SimDevice *dev) { sim_init(mc_sim, dev); }
  std::string chipName() const override { return mc_sim.s_dev->d_name; }
  uint32_t dataSize() const override { return mc_sim.s_dev->d_dataSize; }
  bool loadHexFile(const std::string &path, std::string &error) override {
    return sim_loadHexFile(mc_sim, path, error);
  }
  std::string useChipInfo(const SimChipSection &section) override {
    // The check comes before the use, so a section that disagrees with the model leaves the
    // simulator's register names and unimplemented addresses as they were.
    std::string difference = sim_checkChipInfo(*mc_sim.s_dev, section);
    if (difference.empty()) sim_useChipInfo(mc_sim, section);
    return difference;
  }
  std::optional<uint32_t> regAddress(const std::string &name) const override {
    return sim_regAddress(mc_sim, name);
  }
  void raiseAt(uint64_t cycle, uint32_t addr, unsigned bit) override {
    sim_raiseAt(mc_sim, cycle, addr, bit);
  }
  void setRamFill(uint8_t fill) override { mc_sim.s_ramFill = fill; }
  void reset() override { sim_reset(mc_sim); }
  void setTrace(std::ostream *out) override { mc_sim.s_trace = out; }
  // Accepts the call so that callers can treat both families alike; the values are dropped and a
  // run is not affected.
  void setRestartEnds(bool on, uint32_t start, uint32_t main) override {
    (void)on;
    (void)start;
    (void)main;
  }
  SimStop run(uint64_t maxCycles) override { return sim_run(mc_sim, maxCycles); }
  std::string stopText() const override { return sim_stopText(mc_sim); }
  uint64_t cycles() const override { return mc_sim.s_cycles; }
  uint8_t readData(uint32_t addr) const override { return sim_readData(mc_sim, addr); }

 private:
  Sim mc_sim;
};

// The counterpart of Kor18Machine over MidSim. It differs in keeping the restart settings and in
// asking a function for the data size instead of reading a device field.
class MidMachine : public SimMachine {
 public:
  explicit MidMachine(const MidDevice *dev) { mid_init(mc_sim, dev); }
  std::string chipName() const override { return mc_sim.m_dev->md_name; }
  uint32_t dataSize() const override { return mid_dataSize(*mc_sim.m_dev); }
  bool loadHexFile(const std::string &path, std::string &error) override {
    return mid_loadHexFile(mc_sim, path, error);
  }
  std::string useChipInfo(const SimChipSection &section) override {
    // As in Kor18Machine, a section is taken over only when no difference was found, and the
    // caller gets the difference as text.
    std::string difference = mid_checkChipInfo(*mc_sim.m_dev, section);
    if (difference.empty()) mid_useChipInfo(mc_sim, section);
    return difference;
  }
  std::optional<uint32_t> regAddress(const std::string &name) const override {
    return mid_regAddress(mc_sim, name);
  }
  void raiseAt(uint64_t cycle, uint32_t addr, unsigned bit) override {
    mid_raiseAt(mc_sim, cycle, addr, bit);
  }
  void setRamFill(uint8_t fill) override { mc_sim.m_ramFill = fill; }
  void reset() override { mid_reset(mc_sim); }
  void setTrace(std::ostream *out) override { mc_sim.m_trace = out; }
  void setRestartEnds(bool on, uint32_t start, uint32_t main) override {
    // Both addresses are overwritten even when on is false, so a later call that turns the end on
    // has to pass them again.
    mc_sim.m_restartEnds = on;
    mc_sim.m_restartAt = start;
    mc_sim.m_mainAt = main;
  }
  SimStop run(uint64_t maxCycles) override { return mid_run(mc_sim, maxCycles); }
  std::string stopText() const override { return mid_stopText(mc_sim); }
  uint64_t cycles() const override { return mc_sim.m_cycles; }
  uint8_t readData(uint32_t addr) const override { return mid_readData(mc_sim, addr); }

 private:
  MidSim mc_sim;
};

}  // namespace

// The list must already be in cycle order, because the place is found by binary search.
// upper_bound answers the first event with a later cycle, so adding cycle 20 to 10, 20, 20, 30
// puts it just before 30, behind its equals. The insertion can move the vector's elements, so
// pointers and iterators into it do not survive the call.
void sim_schedule(std::vector<SimEvent> &events, const SimEvent &e) {
  auto pos =
      std::upper_bound(events.begin(), events.end(), e,
                       [](const SimEvent &a, const SimEvent &b) { return a.e_cycle < b.e_cycle; });
  events.insert(pos, e);
}

// Reads only the facts its case needs besides sf_at, so the others may stay empty. A StackOverflow
// with depth 31, sf_pushed "0x000124" and sf_at "0x000100" gives "return stack overflow (31 levels
// in use) pushing 0x000124 at 0x000100".
std::string sim_describeStop(const SimStopFacts &f) {
  const std::string at = " at " + f.sf_at;
  switch (f.sf_stop) {
    case SimStop::None:
      return "running" + at;
    case SimStop::Sleep:
      return "sleep" + at;
    case SimStop::SelfLoop:
      return "endless loop" + at;
    case SimStop::ReturnFromTop:
      return "return with empty stack" + at;
    case SimStop::Restart:
      return "restart" + at;
    case SimStop::ResetInstr:
      return "reset instruction" + at;
    case SimStop::StackOverflow:
      return "return stack overflow (" + std::to_string(f.sf_depth) + " levels in use) pushing " +
             f.sf_pushed + at;
    case SimStop::StackUnderflow:
      return "return stack underflow: " + f.sf_name + " with the stack empty" + at;
    case SimStop::BadRead:
      return "read of unimplemented data address " + f.sf_data + at;
    case SimStop::BadWrite:
      return "write to unimplemented data address " + f.sf_data + at;
    case SimStop::MoveToPc:
      return f.sf_name + " to " + f.sf_reg + " (" + f.sf_data + "), which a move cannot write," +
             at;
    case SimStop::BadInstruction:
      return "invalid instruction " + f.sf_word + at;
    case SimStop::Unsupported:
      return "unsupported instruction " + f.sf_name + " (" + f.sf_word + ")" + at;
    case SimStop::NeedsExtended:
      return "extended instruction " + f.sf_name + " (" + f.sf_word + ") in standard mode" + at;
    case SimStop::NoVector:
      return "interrupt source without a vector table entry" + at;
    case SimStop::PcOutOfRange:
      return "execution outside program memory" + at;
    case SimStop::Timeout:
      return "cycle limit reached" + at;
  }
  // The switch names each SimStop value and has no default, so this is reached only by a value
  // outside the enumeration.
  return "?";
}

// The KOR18 table is asked first, so it would win if both families knew a name. The KOR18 lookup
// ignores case: "18f2a64" finds the device and chipName then answers "18F2A64". A name neither
// family knows gives nullptr, which the caller has to test.
std::unique_ptr<SimMachine> sim_makeMachine(const std::string &chip) {
  if (const SimDevice *dev = sim_findDevice(chip)) return std::make_unique<Kor18Machine>(dev);
  if (const MidDevice *dev = mid_findDevice(chip)) return std::make_unique<MidMachine>(dev);
  return nullptr;
}

// Lists the families in the order in which sim_makeMachine searches them.
std::string sim_machineChipNames() { return sim_deviceNames() + " " + mid_deviceNames(); }
