// The files of the tool chain the simulator reads: the linker's symbol
// file, for the global symbols' values, and the installation's chip
// information, for the devices' registers.
//
// Two forms exist.  The plain form has one "VALUE NAME" line per symbol.
// The extended form has "NAME VALUE [ADJUST] [CLASS SPACE]" lines, then a
// "%segments" section (with class and space) and a "%locals" section with
// the module-local symbols; only the lines before the first section are
// read, as the global symbols are all there.  "NAME reg N" and "NAME stk N"
// lines name registers and stack offsets, not addresses, and are left out.
// A name that appears twice keeps its first value.
#include "kor18sim.h"
#include "sim_file.h"
#include "sim_regs.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> tokens(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

}  // namespace

bool sim_parseHex(const std::string &t, uint32_t &value) {
  if (t.empty() || t.size() > 8) return false;
  uint32_t v = 0;
  for (char c : t) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : -1;
    if (d < 0) return false;
    v = v << 4 | uint32_t(d);
  }
  value = v;
  return true;
}

bool sim_parseRanges(const std::string &text, std::vector<SimRange> &ranges) {
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    std::string r = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    size_t dash = r.find('-');
    SimRange range{};
    if (dash == std::string::npos || !sim_parseHex(r.substr(0, dash), range.rn_lo) ||
        !sim_parseHex(r.substr(dash + 1), range.rn_hi) || range.rn_hi < range.rn_lo)
      return false;
    ranges.push_back(range);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return true;
}

void sim_parseSymbols(const std::string &text, std::map<std::string, uint32_t> &symbols) {
  const bool extended = text.rfind("%segments", 0) == 0 || text.rfind("%locals", 0) == 0 ||
                        text.find("\n%segments") != std::string::npos ||
                        text.find("\n%locals") != std::string::npos;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind('%', 0) == 0) break;
    std::vector<std::string> t = tokens(line);
    if (t.size() < 2) continue;
    const std::string &name = extended ? t[0] : t[1];
    const std::string &value = extended ? t[1] : t[0];
    uint32_t v;
    if (!sim_parseHex(value, v)) continue;  // also "reg" and "stk" lines
    symbols.emplace(name, v);
  }
}

bool sim_readFile(const std::string &path, std::string &text, std::string &error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

bool sim_readSymbols(const std::string &path, std::map<std::string, uint32_t> &symbols,
                     std::string &error) {
  std::string text;
  if (!sim_readFile(path, text, error)) return false;
  sim_parseSymbols(text, symbols);
  return true;
}

// ---------------------------------------------------------------------------
// Chip information
//
// Sections "[NAME]" of "KEY=VALUE" lines; "#" starts a comment line.
// Numbers are hexadecimal, ranges "lo-hi" separated by ",", registers
// "SFR=NAME,ADDRESS,WIDTH".

namespace {

std::string upper(std::string s) {
  for (char &c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The first range of a range list.
bool firstRange(const std::string &v, uint32_t &lo, uint32_t &hi) {
  std::vector<SimRange> ranges;
  if (!sim_parseRanges(v.substr(0, v.find(',')), ranges) || ranges.empty()) return false;
  lo = ranges[0].rn_lo;
  hi = ranges[0].rn_hi;
  return true;
}

}  // namespace

void sim_parseChipInfo(const std::string &text, std::map<std::string, SimChipSection> &sections) {
  std::istringstream in(text);
  std::string line;
  SimChipSection *cur = nullptr;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t end = line.find(']');
      cur = end == std::string::npos ? nullptr : &sections[upper(line.substr(1, end - 1))];
      continue;
    }
    size_t eq = line.find('=');
    if (!cur || eq == std::string::npos) continue;
    std::string key = upper(trim(line.substr(0, eq))), value = trim(line.substr(eq + 1));
    if (key == "SFR") {
      size_t c1 = value.find(','), c2 = value.find(',', c1 + 1);
      uint32_t addr, width = 8;
      if (c1 == std::string::npos || !sim_parseHex(value.substr(c1 + 1, c2 - c1 - 1), addr))
        continue;
      cur->cs_sfrs.emplace(upper(value.substr(0, c1)), addr);
      // the width in bits, in decimal (fields after it are ignored); a
      // register without a readable one counts as a byte
      if (c2 != std::string::npos) {
        std::string w = trim(value.substr(c2 + 1, value.find(',', c2 + 1) - c2 - 1));
        if (!w.empty() && w.size() < 4 && w.find_first_not_of("0123456789") == std::string::npos)
          width = std::max<uint32_t>(8, uint32_t(std::stoul(w)));
      }
      for (uint32_t i = 0; i < (width + 7) / 8; i++) cur->cs_sfrBytes.insert(addr + i);
    } else {
      cur->cs_keys.emplace(key, value);
    }
  }
}

std::optional<uint32_t> sim_chipReg(const std::map<std::string, uint32_t> &regs,
                                    const std::string &name, uint32_t limit) {
  auto it = regs.find(upper(name));
  if (it != regs.end() && it->second < limit) return it->second;
  return std::nullopt;
}

bool sim_readChipInfo(const std::string &path, std::map<std::string, SimChipSection> &sections,
                      std::string &error) {
  std::string text;
  if (!sim_readFile(path, text, error)) return false;
  sim_parseChipInfo(text, sections);
  return true;
}

std::string sim_checkChipInfo(const SimDevice &dev, const SimChipSection &section) {
  auto key = [&](const char *k) {
    auto it = section.cs_keys.find(k);
    return it == section.cs_keys.end() ? std::string() : it->second;
  };
  auto hexText = [](uint32_t v) { return sim_hex(v, 1); };
  auto differs = [&](const char *what, uint32_t file, uint32_t model) {
    return std::string(what) + " is " + hexText(file) + " in the chip information, " +
           hexText(model) + " in the simulator";
  };
  uint32_t v, lo, hi;
  if (!sim_parseHex(key("ROMSIZE"), v)) return "no ROMSIZE";
  if (v != dev.d_progSize) return differs("ROMSIZE", v, dev.d_progSize);
  if (!sim_parseHex(key("RAMSIZE"), v)) return "no RAMSIZE";
  if (v != dev.d_ramLast + 1) return differs("RAMSIZE", v, dev.d_ramLast + 1);
  if (!firstRange(key("COMMON"), lo, hi)) return "no COMMON";
  if (hi + 1 != dev.d_accessSplit) return differs("the end of COMMON", hi + 1, dev.d_accessSplit);
  if (!firstRange(key("SFRCOMMON"), lo, hi)) return "no SFRCOMMON";
  if (lo != (dev.d_sfrBank | dev.d_accessSplit))
    return differs("the start of SFRCOMMON", lo, dev.d_sfrBank | dev.d_accessSplit);
  if (hi + 1 != dev.d_dataSize) return differs("the end of SFRCOMMON", hi + 1, dev.d_dataSize);
  if (!firstRange(key("SFRBANKS"), lo, hi)) return "no SFRBANKS";
  if (lo != dev.d_sfrFirst) return differs("the start of SFRBANKS", lo, dev.d_sfrFirst);
  if (!sim_parseHex(key("BSRBITS"), v)) return "no BSRBITS";
  if (v != unsigned(std::popcount(dev.d_bsrMask)))
    return differs("BSRBITS", v, unsigned(std::popcount(dev.d_bsrMask)));
  if (sim_parseHex(key("STACKDEPTH"), v) && v != dev.d_stackDepth)
    return differs("STACKDEPTH", v, dev.d_stackDepth);
  for (unsigned i = 0; i < sim_coreNameCount; i++) {
    auto it = section.cs_sfrs.find(sim_coreNames[i].cn_name);
    uint32_t model = dev.d_sfrBank | sim_coreNames[i].cn_offset;
    if (it != section.cs_sfrs.end() && it->second != model)
      return differs(sim_coreNames[i].cn_name, it->second, model);
  }
  for (const SimReg &r : dev.d_regs) {
    auto it = section.cs_sfrs.find(r.rg_name);
    if (it != section.cs_sfrs.end() && it->second != r.rg_addr)
      return differs(r.rg_name, it->second, r.rg_addr);
  }
  return "";
}

void sim_useChipInfo(Sim &sim, const SimChipSection &section) {
  sim.s_chipRegs = section.cs_sfrs;
  // The file lists every register of the device: an address of the SFR
  // area that none of them occupies is not implemented.  The core's own
  // registers are there on every device.
  if (section.cs_sfrBytes.empty()) return;
  const SimDevice &d = *sim.s_dev;
  std::vector<bool> core(d.d_dataSize, false);
  for (unsigned i = 0; i < sim_coreNameCount; i++)
    core[d.d_sfrBank | sim_coreNames[i].cn_offset] = true;
  for (const SimReg &r : d.d_regs) core[r.rg_addr & (d.d_dataSize - 1)] = true;
  for (uint32_t a = d.d_sfrFirst; a < d.d_dataSize; a++)
    if (!core[a] && !section.cs_sfrBytes.count(a)) sim.s_dataAttr[a] |= DA_Unimplemented;
}
