/* __eeprom.c: the access routines of eeprom-qualified objects.  The code
   generator reads and writes such objects through them: __eecpymem copies
   EEPROM into RAM, __memcpyee RAM into EEPROM, and each of the typed
   routines moves one value of its width (c 8, i 16, m 24, l 32, ft 24-bit
   float, fl 32-bit float, o 64 bits): __eetoX returns the value stored at
   an EEPROM address, __Xtoee stores a value there and returns it. */
#include "__eeregs.h"

/* Waits for a write under way, then selects the data EEPROM byte. */
static void __ee_select(__eeaddr address) {
  while (__ee_con1 & __EE_WR) continue;
  __ee_adr = (unsigned char)address;
#ifdef __EE_HAS_ADRH
  __ee_adrh = (unsigned char)(address >> 8);
#endif
  __ee_con1 &= __EE_DATA_ONLY;
}

/* One byte, read at once. */
static unsigned char __ee_read(__eeaddr address) {
  __ee_select(address);
  __ee_con1 |= __EE_RD;
  return __ee_dat;
}

/* One byte; the write runs on after the return, the next access waits for
   it.  Interrupts are held off during the unlock sequence. */
static void __ee_write(__eeaddr address, unsigned char value) {
  unsigned char interrupts;
  __ee_select(address);
  __ee_dat = value;
  __ee_con1 |= __EE_WREN;
  interrupts = __ee_intcon & __EE_GIE;
  __ee_intcon &= (unsigned char)~__EE_GIE;
  __ee_con2 = 0x55;
  __ee_con2 = 0xAA;
  __ee_con1 |= __EE_WR;
  if (interrupts) __ee_intcon |= __EE_GIE;
  __ee_con1 &= (unsigned char)~__EE_WREN;
}

void __eecpymem(volatile unsigned char *to, __eeaddr from, unsigned char size) {
  while (size--) *to++ = __ee_read(from++);
}

void __memcpyee(__eeaddr to, const volatile unsigned char *from, unsigned char size) {
  while (size--) __ee_write(to++, *from++);
}

/* The routines of one width: __eetoX reads a value of type T at an EEPROM
   address, __Xtoee stores one there and returns it. */
#define __EE_ROUTINES(T, X)                                                    \
  T __eeto##X(__eeaddr address) {                                              \
    T value;                                                                   \
    __eecpymem((volatile unsigned char *)&value, address, sizeof value);       \
    return value;                                                              \
  }                                                                            \
  T __##X##toee(__eeaddr address, T value) {                                   \
    __memcpyee(address, (const volatile unsigned char *)&value, sizeof value); \
    return value;                                                              \
  }

unsigned char __eetoc(__eeaddr address) { return __ee_read(address); }

unsigned char __ctoee(__eeaddr address, unsigned char value) {
  __ee_write(address, value);
  return value;
}

__EE_ROUTINES(unsigned int, i)
__EE_ROUTINES(__uint24, m)
__EE_ROUTINES(unsigned long, l)

/* The floating types by their widths: the driver predefines the sizes of
   float and double (3 or 4 bytes); a width no type has needs no routine.
   The 64-bit routines exist where long long has 64 bits. */
#if __SIZEOF_FLOAT__ == 3
__EE_ROUTINES(float, ft)
#elif __SIZEOF_DOUBLE__ == 3
__EE_ROUTINES(double, ft)
#endif
#if __SIZEOF_FLOAT__ == 4
__EE_ROUTINES(float, fl)
#elif __SIZEOF_DOUBLE__ == 4
__EE_ROUTINES(double, fl)
#endif
#if __SIZEOF_LONG_LONG__ == 8
__EE_ROUTINES(unsigned long long, o)
#endif
