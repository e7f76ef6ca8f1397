// The test simulator's readers and core on arbitrary input: the bytes are
// read as a HEX image or, when that fails, taken as instruction words, and
// run for a few thousand cycles on one of the devices; the same bytes are
// also read as a symbol file.
#include "kor18sim.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const char *const chips[] = {"18F1A32", "18F2A64", "18F3K64", "18F4X128"};
  std::string text(reinterpret_cast<const char *>(data), size);
  unsigned pick = size ? data[0] : 0;
  Sim sim;
  sim_init(sim, sim_findDevice(chips[pick & 3]));
  sim.s_xinstSet = (pick & 4) != 0;
  std::string error;
  if (!sim_loadHexText(sim, text, error)) {
    std::vector<uint16_t> words;
    for (size_t i = 1; i + 1 < size; i += 2) words.push_back(uint16_t(data[i] | data[i + 1] << 8));
    sim_init(sim, sim.s_dev);
    sim.s_xinstSet = (pick & 4) != 0;
    sim_loadWords(sim, 0, words);
  }
  sim_raiseAt(sim, 100, sim.s_dev->d_sfrBank | 0xF2, 1);
  sim_reset(sim);
  sim_run(sim, 4000);
  sim_stopText(sim);
  std::map<std::string, uint32_t> symbols;
  sim_parseSymbols(text, symbols);
  return 0;
}
