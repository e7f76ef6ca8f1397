// The devices the simulator knows: memory map, access-bank split, core
// register bank, configuration bits it reads, and interrupt sources.
#include "kor18sim.h"
#include "sim_regs.h"

#include <strings.h>

const SimCoreName sim_coreNames[] = {
    {"PIE1", R_PIE1},
    {"PIR1", R_PIR1},
    {"IPR1", R_IPR1},
    {"PIE2", R_PIE2},
    {"PIR2", R_PIR2},
    {"IPR2", R_IPR2},
    {"RCON", R_RCON},
    {"STATUS", R_STATUS},
    {"FSR2L", R_FSR2L},
    {"FSR2H", R_FSR2H},
    {"PLUSW2", R_PLUSW2},
    {"PREINC2", R_INDF2 - 3},
    {"POSTDEC2", R_INDF2 - 2},
    {"POSTINC2", R_INDF2 - 1},
    {"INDF2", R_INDF2},
    {"BSR", R_BSR},
    {"FSR1L", R_FSR1L},
    {"FSR1H", R_FSR1H},
    {"PLUSW1", R_PLUSW1},
    {"PREINC1", R_INDF1 - 3},
    {"POSTDEC1", R_INDF1 - 2},
    {"POSTINC1", R_INDF1 - 1},
    {"INDF1", R_INDF1},
    {"WREG", R_WREG},
    {"FSR0L", R_FSR0L},
    {"FSR0H", R_FSR0H},
    {"PLUSW0", R_PLUSW0},
    {"PREINC0", R_INDF0 - 3},
    {"POSTDEC0", R_INDF0 - 2},
    {"POSTINC0", R_INDF0 - 1},
    {"INDF0", R_INDF0},
    {"INTCON3", R_INTCON3},
    {"INTCON2", R_INTCON2},
    {"INTCON", R_INTCON},
    {"PRODL", R_PRODL},
    {"PROD", R_PRODL},
    {"PRODH", R_PRODH},
    {"TABLAT", R_TABLAT},
    {"TBLPTRL", R_TBLPTRL},
    {"TBLPTR", R_TBLPTRL},
    {"TBLPTRH", R_TBLPTRH},
    {"TBLPTRU", R_TBLPTRU},
    {"PCL", R_PCL},
    {"PC", R_PCL},
    {"PCLATH", R_PCLATH},
    {"PCLATU", R_PCLATU},
    {"STKPTR", R_STKPTR},
    {"TOSL", R_TOSL},
    {"TOS", R_TOSL},
    {"TOSH", R_TOSH},
    {"TOSU", R_TOSU},
};
const unsigned sim_coreNameCount = sizeof sim_coreNames / sizeof sim_coreNames[0];

namespace {

SimIrqSource source(const char *name, uint32_t bank, uint32_t flagReg, uint8_t flagBit,
                    uint32_t enableReg, uint8_t enableBit, uint32_t prioReg, uint8_t prioBit,
                    bool peripheral, int irq = -1) {
  SimIrqSource s;
  s.iq_name = name;
  s.iq_flagAddr = bank | flagReg;
  s.iq_flagBit = flagBit;
  s.iq_enableAddr = bank | enableReg;
  s.iq_enableBit = enableBit;
  s.iq_prioAddr = prioReg ? bank | prioReg : 0;
  s.iq_prioBit = prioBit;
  s.iq_peripheral = peripheral;
  s.iq_irq = irq;
  return s;
}

// The sources of the classic devices: the external interrupts, the port
// change interrupt and the timers in INTCON/INTCON3, and the peripheral
// sources of PIR1.  INT0 has no priority bit: it is always high priority.
std::vector<SimIrqSource> classicSources() {
  const uint32_t b = 0xF00;
  return {
      source("INT0", b, R_INTCON, 1, R_INTCON, 4, 0, 0, false),
      source("INT1", b, R_INTCON3, 0, R_INTCON3, 3, R_INTCON3, 6, false),
      source("INT2", b, R_INTCON3, 1, R_INTCON3, 4, R_INTCON3, 7, false),
      source("RB", b, R_INTCON, 0, R_INTCON, 3, R_INTCON2, 0, false),
      source("TMR0", b, R_INTCON, 2, R_INTCON, 5, R_INTCON2, 2, false),
      source("TMR1", b, R_PIR1, 0, R_PIE1, 0, R_IPR1, 0, true),
      source("TMR2", b, R_PIR1, 1, R_PIE1, 1, R_IPR1, 1, true),
      source("TX", b, R_PIR1, 4, R_PIE1, 4, R_IPR1, 4, true),
      source("RC", b, R_PIR1, 5, R_PIE1, 5, R_IPR1, 5, true),
  };
}

// Program-space areas beyond program memory that a HEX file may fill.
std::vector<SimRange> classicOtherMem(uint32_t eepromSize) {
  return {{0x200000, 0x200007},
          {0x300000, 0x30000D},
          {0x3FFFFE, 0x3FFFFF},
          {0xF00000, 0xF00000 + eepromSize - 1}};
}

SimDevice classic(const char *name, uint32_t progSize, uint32_t ramLast, uint32_t sfrFirst,
                  uint32_t split, uint32_t eepromSize, uint32_t xinstAddr) {
  SimDevice d{};
  d.d_name = name;
  d.d_progSize = progSize;
  d.d_ramLast = ramLast;
  d.d_sfrFirst = sfrFirst;
  d.d_dataSize = 0x1000;
  d.d_accessSplit = split;
  d.d_sfrBank = 0xF00;
  d.d_bsrMask = 0x0F;
  d.d_extData = false;
  d.d_stackDepth = 31;
  d.d_otherMem = classicOtherMem(eepromSize);
  d.d_xinstAddr = xinstAddr;
  d.d_xinstBit = 6;
  d.d_sources = classicSources();
  return d;
}

// The device with extended data memory: 14-bit data addresses, the core
// registers at their classic offsets in bank 0x3F, and an interrupt vector
// table whose base IVTBASEU:H:L selects; the configuration bit MVECEN
// chooses between the table and two vectors at the base and base + 0x10.
SimDevice extended() {
  const uint32_t b = 0x3F00;
  SimDevice d{};
  d.d_name = "18F4X128";
  d.d_progSize = 0x20000;
  d.d_ramLast = 0x1FFF;
  d.d_sfrFirst = 0x3900;
  d.d_dataSize = 0x4000;
  d.d_accessSplit = 0x60;
  d.d_sfrBank = b;
  d.d_bsrMask = 0x3F;
  d.d_extData = true;
  d.d_stackDepth = 31;
  d.d_otherMem = {
      {0x200000, 0x20000F}, {0x300000, 0x30000B}, {0x3FFFFC, 0x3FFFFF}, {0x310000, 0x3103FF}};
  d.d_xinstAddr = 0x300006;
  d.d_xinstBit = 6;
  d.d_ivtBaseL = 0x3F5D;
  d.d_ivtReset = 0x000008;
  d.d_mvecenAddr = 0x300000;
  d.d_mvecenBit = 0;
  d.d_statAddr = 0x3F5C;
  d.d_statHighBit = 7;
  d.d_statLowBit = 6;
  d.d_regs = {
      {"INTCON1", 0x3F5C}, {"IVTBASEL", 0x3F5D}, {"IVTBASEH", 0x3F5E}, {"IVTBASEU", 0x3F5F}};
  d.d_sources = {
      source("INT0", b, R_INTCON, 1, R_INTCON, 4, 0, 0, false, 0),
      source("TMR0", b, R_INTCON, 2, R_INTCON, 5, R_INTCON2, 2, false, 1),
      source("TMR1", b, R_PIR1, 0, R_PIE1, 0, R_IPR1, 0, true, 2),
      source("RC1", b, R_PIR1, 5, R_PIE1, 5, R_IPR1, 5, true, 3),
      source("TX1", b, R_PIR1, 4, R_PIE1, 4, R_IPR1, 4, true, 4),
  };
  return d;
}

const std::vector<SimDevice> &devices() {
  static const std::vector<SimDevice> table = {
      classic("18F1A32", 0x8000, 0x5FF, 0xF80, 0x80, 0x100, 0),
      classic("18F2A64", 0x10000, 0xF7F, 0xF80, 0x80, 0x400, 0x300006),
      classic("18F3K64", 0x10000, 0xF37, 0xF38, 0x60, 0x400, 0x300006),
      extended(),
  };
  return table;
}

}  // namespace

const SimDevice *sim_findDevice(const std::string &name) {
  for (const SimDevice &d : devices())
    if (strcasecmp(d.d_name, name.c_str()) == 0) return &d;
  return nullptr;
}

std::string sim_deviceNames() {
  std::string names;
  for (const SimDevice &d : devices()) {
    if (!names.empty()) names += ' ';
    names += d.d_name;
  }
  return names;
}
