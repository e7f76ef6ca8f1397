// The baseline and mid-range devices the simulator knows: memories, banks,
// the unimplemented data addresses and the mirrors of the device files,
// reset values and interrupt sources; and the check of the model against
// the installation's chip information.
#include "midsim.h"
#include "sim_file.h"

#include <strings.h>

namespace {

// The mid-range core registers that every bank shows at the same offsets:
// INDF, PCL, STATUS, FSR, PCLATH and INTCON.
void coreMirrors(MidDevice &d) {
  for (uint32_t bank = 1; bank < d.md_banks; bank++) {
    uint32_t b = bank * d.md_bankSize;
    d.md_aliases.push_back({b + MR_INDF, b + MR_INDF, MR_INDF});
    d.md_aliases.push_back({b + MR_PCL, b + MR_FSR, MR_PCL});
    d.md_aliases.push_back({b + MR_PCLATH, b + MR_INTCON, MR_PCLATH});
  }
}

// Common RAM: the same bytes at offsets lo..hi of every bank.
void commonRam(MidDevice &d, uint32_t lo, uint32_t hi) {
  for (uint32_t bank = 1; bank < d.md_banks; bank++)
    d.md_aliases.push_back({bank * d.md_bankSize + lo, bank * d.md_bankSize + hi, lo});
}

// The sources of INTCON: the port change (flag 0, enable 3), the external
// interrupt (1, 4) and timer 0 (2, 5).
std::vector<MidIrqSource> intconSources(const char *portChange) {
  return {
      {portChange, MR_INTCON, 0, MR_INTCON, 3, false},
      {"INT", MR_INTCON, 1, MR_INTCON, 4, false},
      {"TMR0", MR_INTCON, 2, MR_INTCON, 5, false},
  };
}

// The peripheral sources of a flag register and its enable register, one
// per bit ("PIR1,0" ...).
void peripheralSources(MidDevice &d, const char *flagName, uint32_t flagReg, uint32_t enableReg) {
  for (uint8_t bit = 0; bit < 8; bit++)
    d.md_sources.push_back(
        {std::string(flagName) + "," + std::to_string(bit), flagReg, bit, enableReg, bit, true});
}

MidDevice kor14(const char *name, uint32_t progWords, uint32_t banks) {
  MidDevice d{};
  d.md_name = name;
  d.md_arch = MidArch::Kor14;
  d.md_progWords = progWords;
  d.md_pageWords = 0x800;
  d.md_bankSize = 0x80;
  d.md_banks = banks;
  d.md_stackDepth = 8;
  d.md_statusMask = 0xFF;
  coreMirrors(d);
  return d;
}

// 16F84A: all of its RAM is common to both banks; RP1 and IRP select
// nothing that exists.
MidDevice dev16F84A() {
  MidDevice d = kor14("16F84A", 0x400, 2);
  d.md_ram = {{0x0C, 0x4F}};
  d.md_unimplemented = {{0x07, 0x07}, {0x50, 0x7F}, {0x87, 0x87}, {0xD0, 0xFF}};
  d.md_aliases.push_back({0x8C, 0xCF, 0x0C});
  d.md_otherMem = {{0x2000, 0x2003}, {0x2006, 0x2007}, {0x2100, 0x213F}};
  d.md_regs = {{"TMR0", 0x01},   {"PORTA", 0x05},      {"PORTB", 0x06}, {"EEDATA", 0x08},
               {"EEADR", 0x09},  {"OPTION_REG", 0x81}, {"TRISA", 0x85}, {"TRISB", 0x86},
               {"EECON1", 0x88}, {"EECON2", 0x89}};
  d.md_resetValues = {{0x81, 0xFF}, {0x85, 0x1F}, {0x86, 0xFF}};
  d.md_sources = intconSources("RB");
  // The EEPROM write completes with EEIF (EECON1 bit 4), enabled by EEIE
  // (INTCON bit 6) without a peripheral enable.
  d.md_sources.push_back({"EE", 0x88, 4, MR_INTCON, 6, false});
  return d;
}

MidDevice dev16F2A08() {
  MidDevice d = kor14("16F2A08", 0x2000, 4);
  d.md_ram = {{0x20, 0x7F}, {0xA0, 0xEF}, {0x110, 0x16F}, {0x190, 0x1EF}};
  d.md_unimplemented = {{0x08F, 0x090}, {0x095, 0x097}, {0x09A, 0x09B}, {0x105, 0x105},
                        {0x107, 0x109}, {0x185, 0x185}, {0x187, 0x189}, {0x18E, 0x18F}};
  commonRam(d, 0x70, 0x7F);
  d.md_aliases.push_back({0x101, 0x101, 0x01});  // TMR0
  d.md_aliases.push_back({0x106, 0x106, 0x06});  // PORTB
  d.md_aliases.push_back({0x181, 0x181, 0x81});  // OPTION_REG
  d.md_aliases.push_back({0x186, 0x186, 0x86});  // TRISB
  d.md_otherMem = {{0x2000, 0x2003}, {0x2006, 0x2007}, {0x2100, 0x21FF}};
  d.md_regs = {{"TMR0", 0x01},       {"PORTA", 0x05}, {"PORTB", 0x06}, {"PORTC", 0x07},
               {"PORTD", 0x08},      {"PORTE", 0x09}, {"PIR1", 0x0C},  {"PIR2", 0x0D},
               {"OPTION_REG", 0x81}, {"TRISA", 0x85}, {"TRISB", 0x86}, {"TRISC", 0x87},
               {"TRISD", 0x88},      {"TRISE", 0x89}, {"PIE1", 0x8C},  {"PIE2", 0x8D}};
  d.md_resetValues = {{0x81, 0xFF}, {0x85, 0x3F}, {0x86, 0xFF},
                      {0x87, 0xFF}, {0x88, 0xFF}, {0x89, 0x07}};
  d.md_sources = intconSources("RB");
  peripheralSources(d, "PIR1", 0x0C, 0x8C);
  peripheralSources(d, "PIR2", 0x0D, 0x8D);
  return d;
}

// 16F1E20: 32 banks whose offsets 0x00-0x0B are the core registers and
// 0x70-0x7F the common RAM; general-purpose RAM only in banks 0 and 1,
// also seen as linear memory from 0x2000.
MidDevice dev16F1E20() {
  MidDevice d{};
  d.md_name = "16F1E20";
  d.md_arch = MidArch::Kor14E;
  d.md_progWords = 0x800;
  d.md_pageWords = 0x800;
  d.md_bankSize = 0x80;
  d.md_banks = 32;
  d.md_stackDepth = 16;
  d.md_statusMask = 0x1F;
  d.md_linearBase = 0x2000;
  d.md_ram = {{0x20, 0x7F}, {0xA0, 0xBF}};
  d.md_unimplemented = {
      {0x00D, 0x00D}, {0x00F, 0x010}, {0x013, 0x014}, {0x01D, 0x01D},  // bank 0
      {0x08D, 0x08D}, {0x08F, 0x090}, {0x093, 0x094}, {0x09F, 0x09F},  // bank 1
      {0x0C0, 0x0EF},                                                  // bank 1 RAM
      {0x10D, 0x10D}, {0x10F, 0x110}, {0x11C, 0x11C}, {0x11E, 0x11F},  // bank 2
      {0x18D, 0x18D}, {0x18F, 0x190}, {0x197, 0x198},                  // bank 3
      {0x20D, 0x20D}, {0x20F, 0x210}, {0x218, 0x21F},                  // bank 4
      {0x28C, 0x290}, {0x297, 0x29F},                                  // bank 5
      {0x30C, 0x31F},                                                  // bank 6
      {0x38C, 0x390}, {0x394, 0x399}, {0x39B, 0x39B},                  // bank 7
      {0xF8C, 0xFE3}, {0xFEC, 0xFEC},                                  // bank 31
  };
  for (uint32_t bank = 2; bank <= 30; bank++) {
    uint32_t b = bank * 0x80;
    if (bank >= 8) d.md_unimplemented.push_back({b + 0x0C, b + 0x1F});
    d.md_unimplemented.push_back({b + 0x20, b + 0x6F});
  }
  for (uint32_t bank = 1; bank < 32; bank++)
    d.md_aliases.push_back({bank * 0x80, bank * 0x80 + MR_INTCON, 0x00});
  commonRam(d, 0x70, 0x7F);
  d.md_otherMem = {{0x8000, 0x8003}, {0x8006, 0x8008}, {0xF000, 0xF0FF}};
  d.md_regs = {{"PORTA", 0x0C}, {"PORTC", 0x0E},      {"PIR1", 0x11},  {"PIR2", 0x12},
               {"TMR0", 0x15},  {"TRISA", 0x8C},      {"TRISC", 0x8E}, {"PIE1", 0x91},
               {"PIE2", 0x92},  {"OPTION_REG", 0x95}, {"LATA", 0x10C}, {"LATC", 0x10E}};
  d.md_resetValues = {{0x8C, 0x3F}, {0x8E, 0xFF}, {0x95, 0xFF}};
  d.md_sources = intconSources("IOC");
  peripheralSources(d, "PIR1", 0x11, 0x91);
  peripheralSources(d, "PIR2", 0x12, 0x92);
  return d;
}

MidDevice kor12(const char *name, uint32_t progWords, uint32_t banks) {
  MidDevice d{};
  d.md_name = name;
  d.md_arch = MidArch::Kor12;
  d.md_progWords = progWords;
  d.md_pageWords = 0x200;
  d.md_bankSize = 0x20;
  d.md_banks = banks;
  d.md_stackDepth = 2;
  d.md_regs = {{"TMR0", 0x01}, {"OSCCAL", 0x05}, {"GPIO", 0x06}};
  d.md_resetValues = {{0x05, 0xFE}};
  return d;
}

// 12F1B10: two pages (STATUS PA0) and two banks (FSR bit 5); the SFRs and
// the shared RAM 0x07-0x0F are the same in both banks.
MidDevice dev12F1B10() {
  MidDevice d = kor12("12F1B10", 0x400, 2);
  d.md_statusMask = 0xBF;
  d.md_ram = {{0x07, 0x1F}, {0x30, 0x3F}};
  d.md_aliases = {{0x20, 0x2F, 0x00}};
  d.md_otherMem = {{0x400, 0x403}, {0xFFF, 0xFFF}};
  return d;
}

MidDevice dev10F1B02() {
  MidDevice d = kor12("10F1B02", 0x100, 1);
  d.md_statusMask = 0x9F;
  d.md_ram = {{0x10, 0x1F}};
  d.md_unimplemented = {{0x07, 0x0F}};
  d.md_otherMem = {{0x100, 0x103}, {0xFFF, 0xFFF}};
  return d;
}

const std::vector<MidDevice> &devices() {
  static const std::vector<MidDevice> table = {
      dev16F84A(), dev16F2A08(), dev16F1E20(), dev12F1B10(), dev10F1B02(),
  };
  return table;
}

const char *archName(MidArch arch) {
  switch (arch) {
    case MidArch::Kor12:
      return "KOR12";
    case MidArch::Kor12E:
      return "KOR12E";
    case MidArch::Kor12IE:
      return "KOR12IE";
    case MidArch::Kor14:
      return "KOR14";
    case MidArch::Kor14E:
      return "KOR14E";
    case MidArch::Kor14EX:
      return "KOR14EX";
  }
  return "?";
}

std::string hexText(uint32_t v) { return sim_hex(v, 1); }

}  // namespace

const MidDevice *mid_findDevice(const std::string &name) {
  for (const MidDevice &d : devices())
    if (strcasecmp(d.md_name, name.c_str()) == 0) return &d;
  return nullptr;
}

std::string mid_deviceNames() {
  std::string names;
  for (const MidDevice &d : devices()) {
    if (!names.empty()) names += ' ';
    names += d.md_name;
  }
  return names;
}

// ---------------------------------------------------------------------------
// Chip information

namespace {

// The core registers a device of the architecture has, by the names of the
// chip information.
std::vector<SimReg> coreRegs(MidArch arch) {
  if (mid_isBaseline(arch))
    return {{"INDF", MR_INDF}, {"PCL", MR_PCL}, {"STATUS", MR_STATUS}, {"FSR", MR_FSR}};
  if (!mid_isEnhanced(arch))
    return {{"INDF", MR_INDF}, {"PCL", MR_PCL},       {"STATUS", MR_STATUS},
            {"FSR", MR_FSR},   {"PCLATH", MR_PCLATH}, {"INTCON", MR_INTCON}};
  return {{"INDF0", MR_INDF},
          {"INDF1", MR_INDF1},
          {"PCL", MR_PCL},
          {"STATUS", MR_STATUS},
          {"FSR0", MR_FSR},
          {"FSR0L", MR_FSR},
          {"FSR0H", MR_FSR0H},
          {"FSR1", MR_FSR1L},
          {"FSR1L", MR_FSR1L},
          {"FSR1H", MR_FSR1H},
          {"BSR", MR_BSR},
          {"WREG", MR_WREG},
          {"PCLATH", MR_PCLATH},
          {"INTCON", MR_INTCON},
          {"STATUS_SHAD", MR_STATUS_SHAD},
          {"WREG_SHAD", MR_WREG_SHAD},
          {"BSR_SHAD", MR_BSR_SHAD},
          {"PCLATH_SHAD", MR_PCLATH_SHAD},
          {"FSR0L_SHAD", MR_FSR0L_SHAD},
          {"FSR0H_SHAD", MR_FSR0H_SHAD},
          {"FSR1L_SHAD", MR_FSR1L_SHAD},
          {"FSR1H_SHAD", MR_FSR1H_SHAD},
          {"STKPTR", MR_STKPTR},
          {"TOSL", MR_TOSL},
          {"TOSH", MR_TOSH}};
}

}  // namespace

// The core registers of the device's architecture, by name.
std::vector<SimReg> mid_coreRegs(const MidDevice &dev) { return coreRegs(dev.md_arch); }

std::string mid_checkChipInfo(const MidDevice &dev, const SimChipSection &section) {
  auto key = [&](const char *k) {
    auto it = section.cs_keys.find(k);
    return it == section.cs_keys.end() ? std::string() : it->second;
  };
  auto differs = [&](const std::string &what, const std::string &file, const std::string &model) {
    return what + " is " + file + " in the chip information, " + model + " in the simulator";
  };
  auto number = [&](const char *k, uint32_t model) -> std::string {
    uint32_t v;
    if (!sim_parseHex(key(k), v)) return std::string("no ") + k;
    if (v != model) return differs(k, hexText(v), hexText(model));
    return "";
  };
  if (key("ARCH") != archName(dev.md_arch))
    return differs("ARCH", key("ARCH").empty() ? "missing" : key("ARCH"), archName(dev.md_arch));
  for (auto [k, model] : {std::pair<const char *, uint32_t>{"ROMSIZE", dev.md_progWords},
                          {"PAGESIZE", dev.md_pageWords},
                          {"BANKS", dev.md_banks},
                          {"BANKSIZE", dev.md_bankSize},
                          {"STACKDEPTH", dev.md_stackDepth}})
    if (std::string d = number(k, model); !d.empty()) return d;
  MidSim probe;
  mid_init(probe, &dev);
  // Every byte of RAM the file names is RAM of the model, its home copy
  // or a mirror of one.
  for (const char *k : {"RAMBANK", "COMMON"}) {
    std::vector<SimRange> ranges;
    if (key(k).empty()) continue;
    if (!sim_parseRanges(key(k), ranges)) return std::string("bad ") + k;
    for (const SimRange &r : ranges)
      for (uint32_t a = r.rn_lo; a <= r.rn_hi; a++) {
        uint16_t home = a < probe.m_home.size() ? probe.m_home[a] : midNoHome;
        if (home == midNoHome || !sim_inRanges(dev.md_ram, home))
          return std::string(k) + " names " + hexText(a) + ", which is no RAM in the simulator";
      }
  }
  for (const SimReg &r : coreRegs(dev.md_arch)) {
    auto it = section.cs_sfrs.find(r.rg_name);
    if (it != section.cs_sfrs.end() && it->second != r.rg_addr)
      return differs(r.rg_name, hexText(it->second), hexText(r.rg_addr));
  }
  for (const SimReg &r : dev.md_regs) {
    auto it = section.cs_sfrs.find(r.rg_name);
    if (it != section.cs_sfrs.end() && it->second != r.rg_addr)
      return differs(r.rg_name, hexText(it->second), hexText(r.rg_addr));
  }
  for (uint32_t a : section.cs_sfrBytes)
    if (a >= probe.m_home.size() || probe.m_home[a] == midNoHome)
      return "a register at " + hexText(a) +
             " lies on an address the simulator leaves unimplemented";
  return "";
}

void mid_useChipInfo(MidSim &sim, const SimChipSection &section) {
  sim.m_chipRegs = section.cs_sfrs;
  if (section.cs_sfrBytes.empty()) return;
  // The file lists every register of the device: an address outside RAM
  // whose home copy no register of the file (nor of the core) occupies is
  // not implemented.
  const MidDevice &d = *sim.m_dev;
  std::vector<bool> named(sim.m_data.size(), false);
  for (const SimReg &r : coreRegs(d.md_arch)) named[r.rg_addr] = true;
  for (uint32_t a : section.cs_sfrBytes)
    if (a < sim.m_home.size() && sim.m_home[a] != midNoHome) named[sim.m_home[a]] = true;
  for (uint16_t &home : sim.m_home)
    if (home != midNoHome && !named[home] && !sim_inRanges(d.md_ram, home)) home = midNoHome;
}
