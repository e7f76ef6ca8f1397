// The machines of the simulated core families behind SimMachine; KOR18 is
// the only family so far.
#include "kor18sim.h"

namespace {

class Kor18Machine : public SimMachine {
 public:
  explicit Kor18Machine(const SimDevice *dev) { sim_init(mc_sim, dev); }
  std::string chipName() const override { return mc_sim.s_dev->d_name; }
  uint32_t dataSize() const override { return mc_sim.s_dev->d_dataSize; }
  bool loadHexFile(const std::string &path, std::string &error) override {
    return sim_loadHexFile(mc_sim, path, error);
  }
  std::string useChipInfo(const SimChipSection &section) override {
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
  SimStop run(uint64_t maxCycles) override { return sim_run(mc_sim, maxCycles); }
  std::string stopText() const override { return sim_stopText(mc_sim); }
  uint64_t cycles() const override { return mc_sim.s_cycles; }
  uint8_t readData(uint32_t addr) const override { return sim_readData(mc_sim, addr); }

 private:
  Sim mc_sim;
};

}  // namespace

std::unique_ptr<SimMachine> sim_makeMachine(const std::string &chip) {
  if (const SimDevice *dev = sim_findDevice(chip)) return std::make_unique<Kor18Machine>(dev);
  return nullptr;
}

std::string sim_machineChipNames() { return sim_deviceNames(); }
