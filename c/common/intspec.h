// Interrupt specifiers: the record behind __interrupt(low_priority,
// high_priority, irq(...), base(...)), parsed token by token, checked
// against the device's interrupt sources, compared, merged and written back
// as text.
#ifndef ZV_INTSPEC_H
#define ZV_INTSPEC_H

#include <cstdint>

struct numset;

// Parser states.
enum : uint32_t {
  ISP_STATE_START = 0,  // outside any list
  ISP_STATE_BASE = 1,   // after "base", "(" expected
  ISP_STATE_BASE_LIST = 2,
  ISP_STATE_IRQ = 3,  // after "irq", "(" expected
  ISP_STATE_IRQ_LIST = 4,
  ISP_STATE_FINISHED = 5,
};

// Results of isp_addToken and isp_finish.
enum : int {
  ISP_UPDATE_OK = 0,
  ISP_UPDATE_BAD_ARGS = 1,           // no record or no token
  ISP_UPDATE_NOT_ISP = 2,            // the token is not part of a specifier
  ISP_UPDATE_UNKNOWN_IRQ_NAME = 3,   // unknown word inside irq(...)   (2008)
  ISP_UPDATE_UNKNOWN_IRQ = 4,        // unregistered number in irq(...) (2008)
  ISP_UPDATE_DUP_LOW = 5,            // low_priority twice            (2003)
  ISP_UPDATE_DUP_HIGH = 6,           // high_priority twice           (2003)
  ISP_UPDATE_DUP_DEFAULT = 7,        // default twice                 (2003)
  ISP_UPDATE_MISPLACED_KEYWORD = 8,  // (2000)
  ISP_UPDATE_MISPLACED_OPEN = 9,     // misplaced "("                 (2001)
  ISP_UPDATE_MISPLACED_CLOSE = 10,   // misplaced ")"                 (2001)
  ISP_UPDATE_MISPLACED_SOURCE = 11,  // source name outside irq(...)   (2010)
  ISP_UPDATE_MISPLACED_NUMBER = 12,  // number outside a list          (2009)
  ISP_UPDATE_EMPTY_IRQ = 13,         // irq()                          (2004)
  ISP_UPDATE_DUP_IRQ = 14,           // (2006)
  ISP_UPDATE_DUP_BASE = 15,          // (2007)
  ISP_UPDATE_EMPTY_BASE = 16,        // base()                         (2005)
  ISP_UPDATE_CONFLICT = 17,          // low and high priority          (2002)
  ISP_UPDATE_OPEN_EXPECTED = 18,     // "(" expected                   (317)
  ISP_UPDATE_CLOSE_EXPECTED = 19,    // ")" expected                   (194)
  ISP_UPDATE_BAD_BASE = 20,          // base below the minimum         (2011)
};

// Result bits of isp_compare.
enum : uint32_t {
  ISP_CMP_OK = 0,
  ISP_CMP_PRIORITY = 1,    // low priority against high priority
  ISP_CMP_DEFAULT = 2,     // the default flags differ
  ISP_CMP_IRQ = 4,         // the interrupt-number sets differ
  ISP_CMP_BASE = 8,        // the base sets differ
  ISP_CMP_IRQ_INTR = 16,   // the interrupt-number sets share a member
  ISP_CMP_BASE_INTR = 32,  // the base sets share a member
};

struct isp {
  uint8_t isp_lowPriority;
  uint8_t isp_highPriority;
  uint8_t isp_default;
  numset *isp_irqs;        // interrupt numbers served
  numset *isp_baseAddrs;   // vector-table base addresses
  uint32_t isp_unique;     // serial number, from 0
  uint32_t _state;         // ISP_STATE_*
  uint32_t isp_irqCount;   // numbers added since the last "irq"
  uint32_t isp_baseCount;  // addresses added since the last "base"
};

isp *isp_new(void);
void isp_free(isp *spec);
int isp_addToken(isp *spec, const char *token);
int isp_finish(isp *spec);
uint32_t isp_compare(const isp *l, const isp *r);
void isp_merge(isp *l, const isp *r);

// Registers an interrupt source of the device (once per name and number);
// from then on the device counts as having a vector table.
void isp_addINTSRC(uint32_t irq, const char *name);
void isp_setMinBase(uint32_t addr);
bool isp_hasINTSRC(const char *name);
uint32_t isp_getINTSRC(const char *name);

// Forgets every registered interrupt source, the vector-table flag and the
// minimum base (for programs and tests that describe a second device).
void isp_reset(void);

// The specifier as text (string cache).
const char *isp_toString(const isp *spec);
// Writes the record to the debug trace when tracing is on.
void isp_dump(const isp *spec, const char *file, int line);

#endif
