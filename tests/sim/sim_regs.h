// Core registers of the KOR18 simulator: their offsets in the bank that
// holds the access SFRs (0xF00 on the classic devices, 0x3F00 on the
// devices with extended data memory), and the STATUS and interrupt bits.
#ifndef ZV_SIM_REGS_H
#define ZV_SIM_REGS_H

#include <cstdint>

enum SimCoreReg : uint32_t {
  R_PIE1 = 0x9D,
  R_PIR1 = 0x9E,
  R_IPR1 = 0x9F,
  R_PIE2 = 0xA0,
  R_PIR2 = 0xA1,
  R_IPR2 = 0xA2,
  R_RCON = 0xD0,
  R_STATUS = 0xD8,
  R_FSR2L = 0xD9,
  R_FSR2H = 0xDA,
  R_PLUSW2 = 0xDB,
  R_INDF2 = 0xDF,
  R_BSR = 0xE0,
  R_FSR1L = 0xE1,
  R_FSR1H = 0xE2,
  R_PLUSW1 = 0xE3,
  R_INDF1 = 0xE7,
  R_WREG = 0xE8,
  R_FSR0L = 0xE9,
  R_FSR0H = 0xEA,
  R_PLUSW0 = 0xEB,
  R_INDF0 = 0xEF,
  R_INTCON3 = 0xF0,
  R_INTCON2 = 0xF1,
  R_INTCON = 0xF2,
  R_PRODL = 0xF3,
  R_PRODH = 0xF4,
  R_TABLAT = 0xF5,
  R_TBLPTRL = 0xF6,
  R_TBLPTRH = 0xF7,
  R_TBLPTRU = 0xF8,
  R_PCL = 0xF9,
  R_PCLATH = 0xFA,
  R_PCLATU = 0xFB,
  R_STKPTR = 0xFC,
  R_TOSL = 0xFD,
  R_TOSH = 0xFE,
  R_TOSU = 0xFF,
};

// STATUS bits.
enum : uint8_t { ST_C = 0x01, ST_DC = 0x02, ST_Z = 0x04, ST_OV = 0x08, ST_N = 0x10, ST_ALL = 0x1F };

// INTCON and RCON bits.
enum : uint8_t { INTCON_GIEH = 0x80, INTCON_GIEL = 0x40, RCON_IPEN = 0x80 };

// The names of the core registers, for lookups by name.
struct SimCoreName {
  const char *cn_name;
  uint32_t cn_offset;
};
extern const SimCoreName sim_coreNames[];
extern const unsigned sim_coreNameCount;

#endif
