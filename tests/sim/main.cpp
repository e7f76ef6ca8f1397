// zvsim: runs a HEX image in the test simulator, on a KOR18 device or on a
// baseline or mid-range one (word N of program memory at bytes 2N and
// 2N+1), and reports how it stopped, the cycle count and the data memory
// asked for.
//
//   zvsim --chip=NAME [--chipinfo=FILE] [--max-cycles=N] [--sym=FILE] [--fill=BYTE]
//         [--dump=WHAT:SIZE]... [--irq=CYCLE:FLAGREG,BIT]... [--trace] prog.hex
//
// WHAT is a symbol of the symbol file, a register name or an address (0x
// hexadecimal or decimal).  With --chipinfo (the installation's
// korc-18.ini, or korc.ini for the other cores) every register of the
// device is known by name, the simulator's model of the device is checked
// against the file first, and an access of an SFR-area address that no
// register of the file occupies is a fault.  --fill sets the byte general-purpose RAM holds at reset
// (0x5A unless given), so that two runs with different fills show a read
// of memory nothing wrote.  Exit status: 0 after a normal end (sleep, an
// endless loop, a return from the top), 1 after a fault (the reset
// instruction included), 2 when the cycle limit was reached, 3 for a bad
// command line or input file.
#include "simmachine.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint64_t defaultMaxCycles = 10000000;

enum Exit { ExitNormal = 0, ExitFault = 1, ExitTimeout = 2, ExitUsage = 3 };

const char usage[] =
    "usage: zvsim --chip=NAME [--chipinfo=FILE] [--max-cycles=N] [--sym=FILE] [--fill=BYTE]\n"
    "             [--dump=WHAT:SIZE]... [--irq=CYCLE:FLAGREG,BIT]... [--restart-ends] [--trace]\n"
    "             prog.hex\n";

struct Dump {
  std::string du_what;  // as written
  uint32_t du_size;
};

struct Irq {
  uint64_t iq_cycle;
  std::string iq_reg;
  unsigned iq_bit;
};

int fail(const std::string &what) {
  std::cerr << "zvsim: error: " << what << '\n';
  return ExitUsage;
}

// A number in decimal or, with 0x, in hexadecimal; the whole text must be
// the number.
bool parseNumber(const std::string &t, uint64_t &value) {
  if (t.empty()) return false;
  bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
  size_t i = hex ? 2 : 0;
  uint64_t v = 0;
  for (; i < t.size(); i++) {
    char c = t[i];
    unsigned d;
    if (c >= '0' && c <= '9')
      d = unsigned(c - '0');
    else if (hex && c >= 'a' && c <= 'f')
      d = unsigned(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F')
      d = unsigned(c - 'A' + 10);
    else
      return false;
    uint64_t base = hex ? 16 : 10;
    if (v > (UINT64_MAX - d) / base) return false;
    v = v * base + d;
  }
  value = v;
  return true;
}

bool startsWith(const std::string &s, const char *prefix, std::string &rest) {
  std::string p(prefix);
  if (s.compare(0, p.size(), p) != 0) return false;
  rest = s.substr(p.size());
  return true;
}

// An address written as a number, a symbol or a register name.
bool addressOf(const SimMachine &sim, const std::map<std::string, uint32_t> &symbols,
               const std::string &what, uint32_t &addr) {
  uint64_t v;
  if (parseNumber(what, v)) {
    if (v >= sim.dataSize()) return false;
    addr = uint32_t(v);
    return true;
  }
  auto it = symbols.find(what);
  if (it != symbols.end()) {
    addr = it->second;
    return addr < sim.dataSize();
  }
  std::optional<uint32_t> reg = sim.regAddress(what);
  if (!reg) return false;
  addr = *reg;
  return true;
}

void printDump(const SimMachine &sim, const std::string &what, uint32_t addr, uint32_t size) {
  char buf[32];
  std::snprintf(buf, sizeof buf, " 0x%04X:", addr);
  std::string line = what + buf;
  uint64_t value = 0;
  for (uint32_t i = 0; i < size; i++) {
    uint8_t b = sim.readData((addr + i) & (sim.dataSize() - 1));
    std::snprintf(buf, sizeof buf, " %02X", b);
    line += buf;
    if (i < 8) value |= uint64_t(b) << (8 * i);
  }
  if (size == 1 || size == 2 || size == 4) {
    std::snprintf(buf, sizeof buf, " = 0x%0*llX (%llu)", int(2 * size),
                  static_cast<unsigned long long>(value), static_cast<unsigned long long>(value));
    line += buf;
  }
  std::cout << line << '\n';
}

}  // namespace

int main(int argc, char **argv) {
  std::string chip, chipInfo, symFile, hexFile;
  uint64_t maxCycles = defaultMaxCycles;
  std::optional<uint8_t> fill;
  bool trace = false, restartEnds = false;
  std::vector<Dump> dumps;
  std::vector<Irq> irqs;

  for (int i = 1; i < argc; i++) {
    std::string a = argv[i], rest;
    if (a == "--help") {
      std::cout << usage;
      return ExitNormal;
    } else if (startsWith(a, "--chip=", rest)) {
      chip = rest;
    } else if (startsWith(a, "--chipinfo=", rest)) {
      chipInfo = rest;
    } else if (startsWith(a, "--max-cycles=", rest)) {
      if (!parseNumber(rest, maxCycles) || maxCycles == 0) return fail("bad cycle limit: " + a);
    } else if (startsWith(a, "--fill=", rest)) {
      uint64_t v;
      if (!parseNumber(rest, v) || v > 0xFF) return fail("bad fill byte: " + a);
      fill = uint8_t(v);
    } else if (startsWith(a, "--sym=", rest)) {
      symFile = rest;
    } else if (startsWith(a, "--dump=", rest)) {
      size_t colon = rest.rfind(':');
      uint64_t size;
      if (colon == std::string::npos || colon == 0 || !parseNumber(rest.substr(colon + 1), size) ||
          size == 0 || size > 0x4000)
        return fail("bad dump, WHAT:SIZE expected: " + a);
      dumps.push_back({rest.substr(0, colon), uint32_t(size)});
    } else if (startsWith(a, "--irq=", rest)) {
      size_t colon = rest.find(':'), comma = rest.rfind(',');
      uint64_t cycle, bit;
      if (colon == std::string::npos || comma == std::string::npos || comma < colon ||
          !parseNumber(rest.substr(0, colon), cycle) || !parseNumber(rest.substr(comma + 1), bit) ||
          bit > 7 || comma == colon + 1)
        return fail("bad interrupt request, CYCLE:FLAGREG,BIT expected: " + a);
      irqs.push_back({cycle, rest.substr(colon + 1, comma - colon - 1), unsigned(bit)});
    } else if (a == "--trace") {
      trace = true;
    } else if (a == "--restart-ends") {
      restartEnds = true;
    } else if (a.size() > 1 && a[0] == '-') {
      std::cerr << usage;
      return fail("unknown option " + a);
    } else if (!hexFile.empty()) {
      return fail("more than one HEX file");
    } else {
      hexFile = a;
    }
  }
  if (chip.empty() || hexFile.empty()) {
    std::cerr << usage;
    return fail(chip.empty() ? "no --chip given" : "no HEX file given");
  }
  std::unique_ptr<SimMachine> sim = sim_makeMachine(chip);
  if (!sim) return fail("unknown chip " + chip + " (known: " + sim_machineChipNames() + ")");

  std::string error;
  if (!chipInfo.empty()) {
    std::map<std::string, SimChipSection> sections;
    if (!sim_readChipInfo(chipInfo, sections, error)) return fail(error);
    auto it = sections.find(sim->chipName());
    if (it == sections.end()) return fail("no " + sim->chipName() + " in " + chipInfo);
    std::string difference = sim->useChipInfo(it->second);
    if (!difference.empty()) return fail(sim->chipName() + ": " + difference);
  }
  if (!sim->loadHexFile(hexFile, error)) return fail(error);
  std::map<std::string, uint32_t> symbols;
  if (!symFile.empty() && !sim_readSymbols(symFile, symbols, error)) return fail(error);

  std::vector<uint32_t> dumpAddrs;
  for (const Dump &d : dumps) {
    uint32_t addr;
    if (!addressOf(*sim, symbols, d.du_what, addr)) return fail("no data address for " + d.du_what);
    dumpAddrs.push_back(addr);
  }
  for (const Irq &q : irqs) {
    uint32_t addr;
    uint64_t v;
    if (parseNumber(q.iq_reg, v) && v < sim->dataSize())
      addr = uint32_t(v);
    else if (std::optional<uint32_t> reg = sim->regAddress(q.iq_reg))
      addr = *reg;
    else
      return fail("unknown flag register " + q.iq_reg);
    sim->raiseAt(q.iq_cycle, addr, q.iq_bit);
  }

  if (fill) sim->setRamFill(*fill);
  sim->reset();
  if (trace) sim->setTrace(&std::cout);
  auto start = symbols.find("start"), main = symbols.find("_main");
  sim->setRestartEnds(restartEnds, start != symbols.end() ? start->second : 0,
                      main != symbols.end() ? main->second : 0);
  SimStop stop = sim->run(maxCycles);

  const char *kind = sim_stoppedNormally(stop)  ? "stopped"
                     : stop == SimStop::Timeout ? "timeout"
                                                : "fault";
  std::cout << kind << ": " << sim->stopText() << '\n';
  std::cout << "cycles: " << sim->cycles() << '\n';
  for (size_t i = 0; i < dumps.size(); i++)
    printDump(*sim, dumps[i].du_what, dumpAddrs[i], dumps[i].du_size);
  return sim_stoppedNormally(stop)  ? ExitNormal
         : stop == SimStop::Timeout ? ExitTimeout
                                    : ExitFault;
}
