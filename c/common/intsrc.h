// Interrupt sources and vector-table records of a device.
//
// After a device's section has been read, kor1x_chip_post completes the
// record: it runs the family checks and reads the interrupt data: the
// interrupt sources (INTSRC "name,number[,description]") and the three
// values that describe a KOR18 interrupt vector table (INTSTAT, IVTBASE,
// IVTENABLE).  Devices with a vector table (architecture mask bit 512) must
// give all four.
#ifndef ZV_INTSRC_H
#define ZV_INTSRC_H

#include <cstdint>

struct chip_info;
struct vector;

// One interrupt source.
struct intsrc {
  const char *is_name;  // string cache
  uint32_t is_irq;      // interrupt number
  const char *is_desc;  // description with blanks for "*" (string cache), or NULL
};

// The interrupt sources of a device (c_intsrc).
struct intsrc_table {
  uint32_t it_maxIRQ;  // the highest number listed
  vector *it_sources;  // intsrc by interrupt number; unlisted numbers have none
};

// INTSTAT "address,first,second" (c_intstat), in the order of the text.
struct intstat_rec {
  uint32_t ist_address;
  uint32_t ist_first;
  uint32_t ist_second;
};

// IVTBASE "lowAddr,lowReset,highAddr,highReset,upperAddr,upperReset" (c_ivtbase).
struct ivtbase_rec {
  uint32_t ivt_lowAddr;    // register of the base's low byte
  uint32_t ivt_highAddr;   // register of the high byte
  uint32_t ivt_upperAddr;  // register of the upper byte
  uint32_t ivt_lowReset;   // reset value of the low byte
  uint32_t ivt_highReset;
  uint32_t ivt_upperReset;
};

// IVTENABLE "name,value" (c_ivtenable): the configuration setting and the
// value of it that enables the vector table.
struct ivtenable_rec {
  const char *ive_name;  // string cache
  uint32_t ive_value;
};

// The after-reading step the reader runs after each device section.
void kor1x_chip_post(chip_info *ci);

// Frees the interrupt records of a device and clears their fields.
void intsrc_free(chip_info *ci);

// Architecture mask bit 512 is set.
bool chip_supportsIVT(const chip_info *ci);

// The reset base of the vector table (low | high << 8 | upper << 16); the
// value is remembered for the process, and a NULL record or a device
// without IVTBASE gives the remembered value (0 before any).
uint32_t chip_ivtBase(const chip_info *ci);

// The address of the interrupt vector.
uint32_t chip_intVector(const chip_info *ci);

// False only for KOR12 and KOR12E devices.
bool chip_hasInterrupts(const chip_info *ci);

// The highest interrupt number; all ones without INTSRC values.
uint32_t chip_maxIRQ(const chip_info *ci);

// The name of the source with that number, or NULL.
const char *chip_irqName(const chip_info *ci, uint32_t irq);

// The source of that number, or NULL.
const intsrc *chip_irqSource(const chip_info *ci, uint32_t irq);

// A source with that number exists.
bool chip_hasIRQ(const chip_info *ci, uint32_t irq);

// 2 for the KOR18 family; for mid-range and baseline 3 for n = 0, 2 for
// n = 1 to 3, 0 otherwise.  Needs the family decided (a device loaded).
uint32_t chip_ivtKind(uint32_t n);

#endif
